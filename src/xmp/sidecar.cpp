#include "xmp/sidecar.hpp"

#include "app/unicode_text.hpp"

namespace mf::xmp {

namespace {

constexpr std::string_view kDescriptionTag = "<rdf:Description";  // 16 characters
constexpr auto npos = std::string::npos;

std::string description_element(std::string_view comment) {
    std::string out = "<dc:description>\n    <rdf:Alt>\n     <rdf:li xml:lang=\"x-default\">";
    out += xml_escape(comment);
    out += "</rdf:li>\n    </rdf:Alt>\n   </dc:description>";
    return out;
}

// Inserts "\n    " + line right after the first "<rdf:Description"; false when there is none.
bool insert_in_description_tag(std::string& text, std::string_view line) {
    const auto at = text.find(kDescriptionTag);
    if (at == npos) return false;
    std::string insertion = "\n    ";
    insertion += line;
    text.insert(at + kDescriptionTag.size(), insertion);
    return true;
}

}  // namespace

std::string xml_escape(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&': out += "&amp;"; break;
            case '<': out += "&lt;"; break;
            case '>': out += "&gt;"; break;
            case '"': out += "&quot;"; break;
            default: out.push_back(c);
        }
    }
    return out;
}

std::string new_sidecar(std::optional<int> rating, const std::optional<std::string>& label,
                        std::string_view comment) {
    const std::string_view trimmed = trim_white_space(comment);
    const bool described = !trimmed.empty();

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
        out += description_element(trimmed);
        out += "\n  </rdf:Description>\n";
    } else {
        out += "/>\n";
    }
    out += " </rdf:RDF>\n";
    out += "</x:xmpmeta>\n";
    return out;
}

void patch_sidecar(std::string& text, std::optional<int> rating, const std::optional<std::string>& label,
                   std::string_view comment) {
    if (rating && label) {
        ensure_namespace(text, "xmp", kXmpNs);
        set_xmp_value(text, "xmp:Rating", std::to_string(*rating));
        set_xmp_value(text, "xmp:Label", *label);
    }
    const std::string_view trimmed = trim_white_space(comment);
    if (!trimmed.empty()) {
        ensure_namespace(text, "dc", kDcNs);
        set_description(text, trimmed);
    }
}

void ensure_namespace(std::string& text, std::string_view prefix, std::string_view ns) {
    std::string declared = "xmlns:";
    declared += prefix;
    declared += '=';
    if (text.find(declared) != npos) return;
    declared += '"';
    declared += ns;
    declared += '"';
    insert_in_description_tag(text, declared);
}

void set_xmp_value(std::string& text, std::string_view property, std::string_view value) {
    const std::string escaped = xml_escape(value);

    std::string attribute(property);
    attribute += "=\"";
    if (const auto at = text.find(attribute); at != npos) {
        const auto open = at + attribute.size();  // just after the opening quote
        if (const auto close = text.find('"', open); close != npos) {
            text.replace(open, close - open, escaped);
            return;
        }
    }

    const std::string start = "<" + std::string(property) + ">";
    const std::string end = "</" + std::string(property) + ">";
    const auto start_at = text.find(start);
    const auto end_at = text.find(end);
    if (start_at != npos && end_at != npos && end_at > start_at) {
        const auto inner = start_at + start.size();
        if (end_at >= inner) {
            text.replace(inner, end_at - inner, escaped);
            return;
        }
    }

    insert_in_description_tag(text, attribute + escaped + '"');
}

void set_description(std::string& text, std::string_view comment) {
    const std::string element = description_element(comment);

    const auto start = text.find("<dc:description");
    constexpr std::string_view kEnd = "</dc:description>";
    const auto end = text.find(kEnd);
    if (start != npos && end != npos && end > start) {
        text.replace(start, end + kEnd.size() - start, element);
        return;
    }

    if (const auto close = text.find("</rdf:Description>"); close != npos) {
        text.insert(close, element + "\n  ");
        return;
    }

    const auto tag = text.find(kDescriptionTag);
    if (tag == npos) return;
    const auto self_close = text.find("/>", tag);
    const auto next_tag = text.find('<', tag + 1);
    if (self_close != npos && (next_tag == npos || self_close < next_tag)) {
        text.replace(self_close, 2, ">\n   " + element + "\n  </rdf:Description>");
    }
}

}  // namespace mf::xmp
