#pragma once
// Where things stand in an XML text: every element with the byte ranges of
// its tags and attributes and its namespaces resolved, read by libxml2. Text
// edits are made at these ranges, so markup inside comments, CDATA sections
// and attribute values is never taken for an element.

#include <cstddef>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace mf::xmp {

inline constexpr std::string_view kXmlNs = "http://www.w3.org/XML/1998/namespace";

struct XmlAttribute {
    std::string prefix;  // empty when unprefixed
    std::string local;
    std::string uri;    // empty for an unprefixed attribute
    std::string value;  // as a reader sees it (references decoded, blanks normalised)
    std::size_t name_begin = 0;
    std::size_t value_begin = 0;  // just after the opening quote
    std::size_t value_end = 0;    // at the closing quote
    char quote = '"';
};

struct XmlElement {
    std::string prefix;
    std::string local;
    std::string uri;
    int parent = -1;              // index into XmlScan::elements, -1 for the root
    std::size_t start_begin = 0;  // the "<" of the start tag
    std::size_t name_end = 0;     // just after the element's name in the start tag
    std::size_t start_end = 0;    // just after the start tag's ">" (or "/>")
    std::size_t end_begin = 0;    // the "<" of the end tag; start_end when self-closing
    std::size_t end_end = 0;      // just after the end tag; start_end when self-closing
    bool self_closing = false;
    bool has_child_elements = false;
    std::string text;                                               // its own character data, CDATA sections included
    std::vector<XmlAttribute> attributes;                           // namespace declarations left out
    std::vector<std::pair<std::string, std::string>> declarations;  // prefix ("" default), URI

    std::string qualified_name() const { return prefix.empty() ? local : prefix + ":" + local; }
    bool is(std::string_view ns, std::string_view name) const { return uri == ns && local == name; }
};

struct XmlScan {
    std::vector<XmlElement> elements;  // in document order

    // The indexes of the child elements of `element`, in document order.
    std::vector<int> children(int element) const;

    // The URI `prefix` is bound to at `element` (the element's own
    // declarations included), if any.
    std::optional<std::string> namespace_of(int element, std::string_view prefix) const;
    // A non-empty prefix bound to `uri` at `element`, `preferred` when it is one.
    std::optional<std::string> prefix_for(int element, std::string_view uri, std::string_view preferred) const;
};

// Reads a UTF-8 XML text. The error says why the text is not well-formed,
// namespace-correct XML (with its line), or that it holds a document type
// declaration, which no sidecar has and whose entities would move text around.
std::expected<XmlScan, std::string> scan_xml(std::string_view text);

}  // namespace mf::xmp
