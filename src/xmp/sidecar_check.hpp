#pragma once
// The check a patched sidecar passes before it may replace the old one: it is
// well-formed, namespace-correct XML and a catalogue finds each value once,
// where it reads it (on the top-level rdf:Description elements).

#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "xmp/xml_scan.hpp"

namespace mf::xmp {

// The rdf:Description elements right inside an rdf:RDF: where a catalogue
// reads a sidecar's values (a description nested in a property is not one).
std::vector<int> top_descriptions(const XmlScan& scan);

// `caption` is the trimmed comment (empty: nothing to find). The error says
// what is wrong.
std::expected<void, std::string> check_sidecar(std::string_view text, std::optional<int> rating,
                                               const std::optional<std::string>& label, std::string_view caption);

}  // namespace mf::xmp
