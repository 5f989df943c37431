#pragma once
// The text of XMP sidecars for Lightroom Classic: a fixed template for new
// sidecars, and text edits of existing ones, so that whatever another tool
// wrote survives byte for byte. Where to edit is found by parsing the text
// (xml_scan): values go on a top-level rdf:Description where their namespace
// is declared, never into comments, CDATA or nested descriptions. A patched
// text is checked before it is handed back; when it cannot be made right the
// result is an error saying why, and the caller keeps the old text.

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "xmp/xml_text.hpp"

namespace mf::xmp {

inline constexpr std::string_view kRdfNs = "http://www.w3.org/1999/02/22-rdf-syntax-ns#";
inline constexpr std::string_view kXmpNs = "http://ns.adobe.com/xap/1.0/";
inline constexpr std::string_view kDcNs = "http://purl.org/dc/elements/1.1/";

// A reason the text could not be patched.
using PatchResult = std::expected<void, std::string>;

// A complete new sidecar. `comment` is trimmed of White_Space here.
std::string new_sidecar(std::optional<int> rating, const std::optional<std::string>& label, std::string_view comment);

// Sets rating and label (when a level is given) and the description (when the
// trimmed comment is not empty) in an existing sidecar; removes nothing. On
// error `text` is left as it was.
PatchResult patch_sidecar(std::string& text, std::optional<int> rating, const std::optional<std::string>& label,
                          std::string_view comment);

// The text an export writes over an existing sidecar: a new sidecar when the
// old one is empty or holds no rdf:Description (another format), else the
// old one patched.
std::expected<std::string, std::string> updated_sidecar(std::string_view old, std::optional<int> rating,
                                                        const std::optional<std::string>& label,
                                                        std::string_view comment);

// Declares xmlns:<prefix> on the first top-level rdf:Description unless one of
// them already has `ns` bound to a prefix.
PatchResult ensure_namespace(std::string& text, std::string_view prefix, std::string_view ns);

// Sets `property` (xmp:Rating, xmp:Label) to the escaped value on the
// top-level descriptions: an existing attribute (any prefix bound to the XMP
// namespace, either quote), else an existing element, else a new attribute on
// the first description where the namespace is declared.
PatchResult set_xmp_value(std::string& text, std::string_view property, std::string_view value);

// Replaces or inserts the dc:description language alternative ("x-default")
// holding the escaped, already trimmed comment, on a top-level description.
PatchResult set_description(std::string& text, std::string_view comment);

}  // namespace mf::xmp
