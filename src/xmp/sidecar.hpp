#pragma once
// The text of XMP sidecars for Lightroom Classic: a fixed template for new
// sidecars, and plain-text patching of existing ones (no XML parser), so that
// whatever another tool wrote survives.

#include <optional>
#include <string>
#include <string_view>

namespace mf::xmp {

inline constexpr std::string_view kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kXmpNs = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view kDcNs = "http://purl.org/dc/elements/1.1/";

// & first, then < > and the double quote; the apostrophe stays.
std::string xml_escape(std::string_view text);

// A complete new sidecar. `comment` is trimmed of White_Space here.
std::string new_sidecar(std::optional<int> rating, const std::optional<std::string>& label,
                        std::string_view comment);

// Sets rating and label (when a level is given) and the description (when the
// trimmed comment is not empty) in an existing sidecar; removes nothing.
void patch_sidecar(std::string& text, std::optional<int> rating, const std::optional<std::string>& label,
                   std::string_view comment);

// Declares xmlns:<prefix> on the first rdf:Description unless the text
// already declares that prefix somewhere.
void ensure_namespace(std::string& text, std::string_view prefix, std::string_view ns);

// Sets `property` (xmp:Rating, xmp:Label) to the escaped value: an existing
// attribute, else an existing element, else a new attribute.
void set_xmp_value(std::string& text, std::string_view property, std::string_view value);

// Replaces or inserts the dc:description language alternative ("x-default")
// holding the escaped, already trimmed comment.
void set_description(std::string& text, std::string_view comment);

}  // namespace mf::xmp
