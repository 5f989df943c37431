/*
 * Checks a patched sidecar by parsing it again with scan_xml and reading each written value where
 * a catalogue would: on the rdf:Description elements that are direct children of rdf:RDF.
 * check_sidecar gets those descriptions from top_descriptions, then checks the rating, the label
 * and the caption in that order, and returns the first failure as a sentence. Each value must
 * occur exactly once, as an attribute or a child element. It must also equal what a reader gets
 * from the raw written text, which read_back works out.
 */
#include "xmp/sidecar_check.hpp"

#include "xmp/sidecar.hpp"

namespace mf::xmp {

namespace {

// What a reader gets back for text written raw: line ends become line feeds,
// and in an attribute every blank becomes a space.
std::string read_back(std::string_view written, bool in_attribute) {
    std::string out;
    out.reserve(written.size());
    for (std::size_t i = 0; i < written.size(); ++i) {
        char c = written[i];
        if (c == '\r') {
            // A CR LF pair becomes one line feed, and so does a lone CR. In an attribute that line
            // feed then becomes a space, so "a\r\nb" reads back as "a\nb" in content and as "a b"
            // in an attribute.
            if (i + 1 < written.size() && written[i + 1] == '\n') ++i;
            c = '\n';
        }
        if (in_attribute && (c == '\n' || c == '\t')) c = ' ';
        out.push_back(c);
    }
    return out;
}

const XmlElement& at(const XmlScan& scan, int index) { return scan.elements[static_cast<std::size_t>(index)]; }

// Whether the simple property `local` of the XMP namespace stands exactly once
// on the top-level descriptions and holds `expected`.
std::expected<void, std::string> check_value(const XmlScan& scan, const std::vector<int>& tops, std::string_view local,
                                             std::string_view expected) {
    int found = 0;
    bool right = false;
    // The property counts on every top-level description, whatever its prefix, as an attribute or
    // as a child element. `right` reflects only the last occurrence, and it is consulted only when
    // exactly one was found.
    for (const int top : tops) {
        for (const auto& attribute : at(scan, top).attributes) {
            if (attribute.uri != kXmpNs || attribute.local != local) continue;
            ++found;
            right = attribute.value == read_back(expected, true);
        }
        for (const int child : scan.children(top)) {
            const XmlElement& element = at(scan, child);
            if (!element.is(kXmpNs, local)) continue;
            ++found;
            // An element that holds child elements is not a simple value, so it never matches,
            // even when its text does.
            right = !element.has_child_elements && element.text == read_back(expected, false);
        }
    }
    const std::string name = "xmp:" + std::string(local);
    // The reasons are ordered: missing, then duplicated, then wrong value.
    if (found == 0) return std::unexpected("no place for " + name);
    if (found > 1) return std::unexpected(name + " would stand " + std::to_string(found) + " times");
    if (!right) return std::unexpected(name + " would not read back as written");
    return {};
}

// Requires exactly one dc:description among the top-level descriptions' children. It then passes
// when any rdf:Alt directly under it has an rdf:li with xml:lang "x-default", no child elements,
// and text equal to the caption as read back. Other language items are neither required nor
// rejected.
std::expected<void, std::string> check_caption(const XmlScan& scan, const std::vector<int>& tops,
                                               std::string_view caption) {
    std::vector<int> found;
    for (const int top : tops)
        for (const int child : scan.children(top))
            if (at(scan, child).is(kDcNs, "description")) found.push_back(child);
    if (found.empty()) return std::unexpected(std::string("no place for dc:description"));
    if (found.size() > 1)
        return std::unexpected("dc:description would stand " + std::to_string(found.size()) + " times");
    const std::string expected = read_back(caption, false);
    for (const int alt : scan.children(found.front())) {
        if (!at(scan, alt).is(kRdfNs, "Alt")) continue;
        for (const int li : scan.children(alt)) {
            const XmlElement& item = at(scan, li);
            if (!item.is(kRdfNs, "li") || item.has_child_elements) continue;
            for (const auto& attribute : item.attributes)
                if (attribute.uri == kXmlNs && attribute.local == "lang" && attribute.value == "x-default" &&
                    item.text == expected)
                    return {};
        }
    }
    return std::unexpected(std::string("dc:description would not read back as written"));
}

}  // namespace

// Elements are visited in scan order, so the result lists the descriptions in document order. A
// description whose parent is anything other than rdf:RDF is left out.
std::vector<int> top_descriptions(const XmlScan& scan) {
    std::vector<int> out;
    for (std::size_t i = 0; i < scan.elements.size(); ++i) {
        const XmlElement& element = scan.elements[i];
        if (element.is(kRdfNs, "Description") && element.parent >= 0 && at(scan, element.parent).is(kRdfNs, "RDF"))
            out.push_back(static_cast<int>(i));
    }
    return out;
}

std::expected<void, std::string> check_sidecar(std::string_view text, std::optional<int> rating,
                                               const std::optional<std::string>& label, std::string_view caption) {
    // Failing to parse is reported first, before any value is looked for.
    auto scan = scan_xml(text);
    if (!scan) return std::unexpected("after the update, " + scan.error());
    const auto tops = top_descriptions(*scan);
    if (tops.empty()) return std::unexpected(std::string("no rdf:Description inside rdf:RDF"));
    // The rating is compared as std::to_string writes it, so 5 must read back as "5". An absent
    // rating or label, or an empty caption, is not checked at all.
    if (rating)
        if (auto r = check_value(*scan, tops, "Rating", std::to_string(*rating)); !r) return r;
    if (label)
        if (auto r = check_value(*scan, tops, "Label", *label); !r) return r;
    if (!caption.empty())
        if (auto r = check_caption(*scan, tops, caption); !r) return r;
    return {};
}

}  // namespace mf::xmp
