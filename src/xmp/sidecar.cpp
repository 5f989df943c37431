#include "xmp/sidecar.hpp"

#include "xmp/sidecar_check.hpp"
#include "xmp/xml_scan.hpp"

namespace mf::xmp {

namespace {

constexpr auto npos = std::string::npos;

std::string description_element(std::string_view comment, std::string_view dc, std::string_view rdf) {
    const std::string d(dc), r(rdf);
    std::string out = "<" + d + ":description>\n    <" + r + ":Alt>\n     <" + r + ":li xml:lang=\"x-default\">";
    out += xml_escape(comment);
    out += "</" + r + ":li>\n    </" + r + ":Alt>\n   </" + d + ":description>";
    return out;
}

// "\n    " + line, right after the element's name in its start tag.
void insert_in_start_tag(std::string& text, const XmlElement& element, std::string_view line) {
    std::string insertion = "\n    ";
    insertion += line;
    text.insert(element.name_end, insertion);
}

const XmlElement& at(const XmlScan& scan, int index) { return scan.elements[static_cast<std::size_t>(index)]; }

}  // namespace

std::string new_sidecar(std::optional<int> rating, const std::optional<std::string>& label,
                        std::string_view comment) {
    const std::string caption = caption_text(comment);
    const bool described = !caption.empty();

    std::string out = "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Morrowfell\">\n";
    out += " <rdf:RDF xmlns:rdf=\"";
    out += kRdfNs;
    out += "\">\n";
    out += "  <rdf:Description rdf:about=\"\"\n";
    out += "    xmlns:xmp=\"";
    out += kXmpNs;
    out += "\"\n";
    out += "    xmlns:dc=\"";
    out += kDcNs;
    out += '"';
    if (rating) {
        out += "\n    xmp:Rating=\"" + std::to_string(*rating) + '"';
    }
    if (label) {
        out += "\n    xmp:Label=\"" + xml_escape(*label) + '"';
    }
    if (described) {
        out += ">\n   ";
        out += description_element(caption, "dc", "rdf");
        out += "\n  </rdf:Description>\n";
    } else {
        out += "/>\n";
    }
    out += " </rdf:RDF>\n";
    out += "</x:xmpmeta>\n";
    return out;
}

PatchResult patch_sidecar(std::string& text, std::optional<int> rating, const std::optional<std::string>& label,
                          std::string_view comment) {
    std::string work = text;
    const bool level = rating && label;
    const std::optional<std::string> clean_label = level ? std::optional(xml_chars_only(*label)) : std::nullopt;
    if (level) {
        if (auto r = ensure_namespace(work, "xmp", kXmpNs); !r) return r;
        if (auto r = set_xmp_value(work, "xmp:Rating", std::to_string(*rating)); !r) return r;
        if (auto r = set_xmp_value(work, "xmp:Label", *clean_label); !r) return r;
    }
    const std::string caption = caption_text(comment);
    if (!caption.empty()) {
        if (auto r = ensure_namespace(work, "dc", kDcNs); !r) return r;
        if (auto r = set_description(work, caption); !r) return r;
    }
    if (auto r = check_sidecar(work, level ? rating : std::nullopt, clean_label, caption); !r) return r;
    text = std::move(work);
    return {};
}

std::expected<std::string, std::string> updated_sidecar(std::string_view old, std::optional<int> rating,
                                                        const std::optional<std::string>& label,
                                                        std::string_view comment) {
    if (old.empty() || old.find("<rdf:Description") == npos) return new_sidecar(rating, label, comment);
    auto scan = scan_xml(old);
    if (!scan) return std::unexpected(std::move(scan.error()));
    // Only inside a comment or CDATA, or nested where no catalogue looks: another format.
    if (top_descriptions(*scan).empty()) return new_sidecar(rating, label, comment);
    std::string text(old);
    if (auto patched = patch_sidecar(text, rating, label, comment); !patched)
        return std::unexpected(std::move(patched.error()));
    return text;
}

PatchResult ensure_namespace(std::string& text, std::string_view prefix, std::string_view ns) {
    auto scan = scan_xml(text);
    if (!scan) return std::unexpected(std::move(scan.error()));
    const auto tops = top_descriptions(*scan);
    if (tops.empty()) return {};
    for (const int top : tops)
        if (scan->prefix_for(top, ns, prefix)) return {};
    const XmlElement& first = at(*scan, tops.front());
    if (const auto bound = scan->namespace_of(tops.front(), prefix); bound && *bound != ns)
        return std::unexpected("the prefix \"" + std::string(prefix) + "\" stands for another namespace there");
    std::string declaration = "xmlns:";
    declaration += prefix;
    declaration += "=\"";
    declaration += ns;
    declaration += '"';
    insert_in_start_tag(text, first, declaration);
    return {};
}

PatchResult set_xmp_value(std::string& text, std::string_view property, std::string_view value) {
    const auto colon = property.find(':');
    const std::string_view local = colon == std::string_view::npos ? property : property.substr(colon + 1);
    auto scan = scan_xml(text);
    if (!scan) return std::unexpected(std::move(scan.error()));
    const auto tops = top_descriptions(*scan);

    // An attribute, in either quote and under any prefix of the namespace (xmp:, xap:).
    for (const int top : tops) {
        for (const auto& attribute : at(*scan, top).attributes) {
            if (attribute.uri != kXmpNs || attribute.local != local) continue;
            text.replace(attribute.value_begin, attribute.value_end - attribute.value_begin,
                         xml_escape_in(value, attribute.quote));
            return {};
        }
    }

    // An element: its text is replaced; a form that holds more than text becomes plain text.
    const std::string escaped = xml_escape(value);
    for (const int top : tops) {
        for (const int child : scan->children(top)) {
            const XmlElement& element = at(*scan, child);
            if (!element.is(kXmpNs, local)) continue;
            bool structured = element.has_child_elements;
            for (const auto& attribute : element.attributes) structured = structured || attribute.uri == kRdfNs;
            if (element.self_closing || structured) {
                const std::string name = element.qualified_name();
                text.replace(element.start_begin, element.end_end - element.start_begin,
                             "<" + name + ">" + escaped + "</" + name + ">");
            } else {
                text.replace(element.start_end, element.end_begin - element.start_end, escaped);
            }
            return {};
        }
    }

    // A new attribute where the namespace has a prefix.
    for (const int top : tops) {
        const auto prefix = scan->prefix_for(top, kXmpNs, "xmp");
        if (!prefix) continue;
        insert_in_start_tag(text, at(*scan, top), *prefix + ":" + std::string(local) + "=\"" + escaped + "\"");
        return {};
    }
    return {};
}

PatchResult set_description(std::string& text, std::string_view comment) {
    auto scan = scan_xml(text);
    if (!scan) return std::unexpected(std::move(scan.error()));
    const auto tops = top_descriptions(*scan);

    const auto element_for = [&](int top) -> std::expected<std::string, std::string> {
        const auto dc = scan->prefix_for(top, kDcNs, "dc");
        const auto rdf = scan->prefix_for(top, kRdfNs, "rdf");
        if (!dc || !rdf) return std::unexpected(std::string("no prefix stands for the namespace of the caption"));
        return description_element(comment, *dc, *rdf);
    };

    // Replace the existing caption as a whole.
    for (const int top : tops) {
        for (const int child : scan->children(top)) {
            const XmlElement& old = at(*scan, child);
            if (!old.is(kDcNs, "description")) continue;
            auto element = element_for(top);
            if (!element) return std::unexpected(std::move(element.error()));
            text.replace(old.start_begin, old.end_end - old.start_begin, *element);
            return {};
        }
    }

    // Insert into the first description where the namespace is declared,
    // expanding it when it is self-closing.
    for (const int top : tops) {
        if (!scan->prefix_for(top, kDcNs, "dc")) continue;
        const XmlElement& description = at(*scan, top);
        auto element = element_for(top);
        if (!element) return std::unexpected(std::move(element.error()));
        if (description.self_closing) {
            text.replace(description.start_end - 2, 2,
                         ">\n   " + *element + "\n  </" + description.qualified_name() + ">");
        } else {
            text.insert(description.end_begin, *element + "\n  ");
        }
        return {};
    }
    return {};
}

}  // namespace mf::xmp
