/*
 * Writes and edits XMP sidecar text holding a rating, a label and a caption. An edit scans the
 * text once into an XmlScan. plan_namespace, plan_value and plan_description then record
 * byte-offset edits against that one scan in a Plan, and all the edits are applied together from
 * the end of the text backwards. patched runs check_sidecar on the result before handing it back.
 * updated_sidecar falls back to new_sidecar when the old text has no top-level rdf:Description to
 * edit.
 */
#include "xmp/sidecar.hpp"

#include <algorithm>
#include <utility>
#include <vector>

#include "xmp/sidecar_check.hpp"
#include "xmp/xml_scan.hpp"

namespace mf::xmp {

namespace {

constexpr auto npos = std::string::npos;

// Builds a dc:description holding one x-default rdf:Alt item under the prefixes given, with the
// comment escaped; the indentation matches the layout new_sidecar writes.
std::string description_element(std::string_view comment, std::string_view dc, std::string_view rdf) {
    const std::string d(dc), r(rdf);
    std::string out = "<" + d + ":description>\n    <" + r + ":Alt>\n     <" + r + ":li xml:lang=\"x-default\">";
    out += xml_escape(comment);
    out += "</" + r + ":li>\n    </" + r + ":Alt>\n   </" + d + ":description>";
    return out;
}

const XmlElement& at(const XmlScan& scan, int index) { return scan.elements[static_cast<std::size_t>(index)]; }

// One change of the text: `length` bytes at `at` replaced (0: an insertion).
struct Edit {
    // Byte offset into the text as scanned, not as already edited by other edits of the plan.
    std::size_t at;
    std::size_t length;
    std::string text;
};

// The edits of the steps, all planned on one reading of the text, in the
// order the steps make them. A namespace a step declares counts for the
// steps after it.
struct Plan {
    const XmlScan& scan;
    std::vector<int> tops;
    std::vector<Edit> edits;
    struct Declared {
        int element;
        std::string prefix, uri;
    };
    // Namespaces this plan declares that the text does not hold yet; prefix_for checks them after
    // the scan, so plan_value can write under a prefix plan_namespace has just added.
    std::vector<Declared> declared;

    explicit Plan(const XmlScan& s) : scan(s), tops(top_descriptions(s)) {}

    std::optional<std::string> prefix_for(int element, std::string_view uri, std::string_view preferred) const {
        if (auto prefix = scan.prefix_for(element, uri, preferred)) return prefix;
        for (const auto& d : declared)
            if (d.element == element && d.uri == uri) return d.prefix;
        return std::nullopt;
    }

    // "\n    " + line, right after the element's name in its start tag.
    void insert_in_start_tag(int element, std::string_view line) {
        std::string insertion = "\n    ";
        insertion += line;
        // Zero length at name_end: an insertion between the element's name and its existing
        // attributes.
        edits.push_back({at(scan, element).name_end, 0, std::move(insertion)});
    }
};

// Applies the edits as if made one after the other: at one place a
// replacement comes first and a later insertion stands before an earlier one.
std::string applied(std::string_view text, const std::vector<Edit>& edits) {
    std::vector<std::size_t> order(edits.size());
    for (std::size_t i = 0; i < order.size(); ++i) order[i] = i;
    std::stable_sort(order.begin(), order.end(), [&](std::size_t a, std::size_t b) {
        if (edits[a].at != edits[b].at) return edits[a].at > edits[b].at;  // from the end: offsets stay valid
        // At one offset a replacement sorts before an insertion; insertions keep plan order, so
        // with A then B planned at offset 5, A goes in first and B then lands in front of it,
        // giving BA.
        return edits[a].length > edits[b].length;
    });
    std::string out(text);
    for (const std::size_t i : order) out.replace(edits[i].at, edits[i].length, edits[i].text);
    return out;
}

PatchResult plan_namespace(Plan& plan, std::string_view prefix, std::string_view ns) {
    if (plan.tops.empty()) return {};
    // When the namespace is already bound on any top description, under any prefix, there is
    // nothing to add.
    for (const int top : plan.tops)
        if (plan.prefix_for(top, ns, prefix)) return {};
    const int first = plan.tops.front();
    // Declares on the first description only, and refuses rather than rebind a prefix that already
    // names another URI there.
    if (const auto bound = plan.scan.namespace_of(first, prefix); bound && *bound != ns)
        return std::unexpected("the prefix \"" + std::string(prefix) + "\" stands for another namespace there");
    plan.insert_in_start_tag(first, "xmlns:" + std::string(prefix) + "=\"" + std::string(ns) + "\"");
    // Recorded so the later steps of this plan find the prefix.
    plan.declared.push_back({first, std::string(prefix), std::string(ns)});
    return {};
}

PatchResult plan_value(Plan& plan, std::string_view property, std::string_view value) {
    const auto colon = property.find(':');
    // "xmp:Rating" gives "Rating"; the prefix written in `property` is dropped, as the matching
    // below goes by kXmpNs.
    const std::string_view local = colon == std::string_view::npos ? property : property.substr(colon + 1);
    const XmlScan& scan = plan.scan;

    // An attribute, in either quote and under any prefix of the namespace (xmp:, xap:).
    for (const int top : plan.tops) {
        for (const auto& attribute : at(scan, top).attributes) {
            if (attribute.uri != kXmpNs || attribute.local != local) continue;
            // Only the value between the quotes changes, escaped for the quote character it
            // already has.
            plan.edits.push_back({attribute.value_begin, attribute.value_end - attribute.value_begin,
                                  xml_escape_in(value, attribute.quote)});
            return {};
        }
    }

    // An element: its text is replaced; a form that holds more than text becomes plain text.
    const std::string escaped = xml_escape(value);
    for (const int top : plan.tops) {
        for (const int child : scan.children(top)) {
            const XmlElement& element = at(scan, child);
            if (!element.is(kXmpNs, local)) continue;
            bool structured = element.has_child_elements;
            // Any attribute in the RDF namespace also makes the element count as structured.
            for (const auto& attribute : element.attributes) structured = structured || attribute.uri == kRdfNs;
            if (element.self_closing || structured) {
                const std::string name = element.qualified_name();
                std::string whole;
                whole.append("<").append(name).append(">").append(escaped).append("</").append(name).append(">");
                // Rewritten whole under its own qualified name: <xmp:Rating/> becomes
                // <xmp:Rating>5</xmp:Rating>, dropping the element's attributes and children.
                plan.edits.push_back({element.start_begin, element.end_end - element.start_begin, std::move(whole)});
            } else {
                plan.edits.push_back({element.start_end, element.end_begin - element.start_end, escaped});
            }
            return {};
        }
    }

    // A new attribute where the namespace has a prefix.
    for (const int top : plan.tops) {
        // Includes a prefix declared earlier in this plan; when no description binds the
        // namespace, nothing is written and the step still succeeds.
        const auto prefix = plan.prefix_for(top, kXmpNs, "xmp");
        if (!prefix) continue;
        plan.insert_in_start_tag(top, *prefix + ":" + std::string(local) + "=\"" + escaped + "\"");
        return {};
    }
    return {};
}

PatchResult plan_description(Plan& plan, std::string_view comment) {
    const XmlScan& scan = plan.scan;
    const auto element_for = [&](int top) -> std::expected<std::string, std::string> {
        const auto dc = plan.prefix_for(top, kDcNs, "dc");
        const auto rdf = plan.prefix_for(top, kRdfNs, "rdf");
        // Both prefixes are needed, since the new element uses rdf:Alt and rdf:li.
        if (!dc || !rdf) return std::unexpected(std::string("no prefix stands for the namespace of the caption"));
        return description_element(comment, *dc, *rdf);
    };

    // Replace the existing caption as a whole.
    for (const int top : plan.tops) {
        for (const int child : scan.children(top)) {
            const XmlElement& old = at(scan, child);
            if (!old.is(kDcNs, "description")) continue;
            auto element = element_for(top);
            if (!element) return std::unexpected(std::move(element.error()));
            // The first dc:description under any top description is replaced, from its start tag
            // through its end tag.
            plan.edits.push_back({old.start_begin, old.end_end - old.start_begin, std::move(*element)});
            return {};
        }
    }

    // Insert into the first description where the namespace is declared,
    // expanding it when it is self-closing.
    for (const int top : plan.tops) {
        if (!plan.prefix_for(top, kDcNs, "dc")) continue;
        const XmlElement& description = at(scan, top);
        auto element = element_for(top);
        if (!element) return std::unexpected(std::move(element.error()));
        // The last two bytes of a self-closing start tag, its "/>", become ">", the caption and an
        // end tag under the description's own qualified name.
        if (description.self_closing) {
            plan.edits.push_back(
                {description.start_end - 2, 2, ">\n   " + *element + "\n  </" + description.qualified_name() + ">"});
        } else {
            // Inserted just before the end tag, after any existing children.
            plan.edits.push_back({description.end_begin, 0, *element + "\n  "});
        }
        return {};
    }
    // No description binds the dc namespace, so no caption is written.
    return {};
}

// One step on its own: read the text, plan, apply.
template <class Step>
PatchResult one_step(std::string& text, Step&& step) {
    // Each call scans afresh, so the edits of an earlier call are read as ordinary text.
    auto scan = scan_xml(text);
    if (!scan) return std::unexpected(std::move(scan.error()));
    Plan plan(*scan);
    if (auto r = step(plan); !r) return r;
    text = applied(text, plan.edits);
    return {};
}

// patch_sidecar on a text already read.
std::expected<std::string, std::string> patched(std::string_view text, const XmlScan& scan, std::optional<int> rating,
                                                const std::optional<std::string>& label, std::string_view comment) {
    Plan plan(scan);
    // Rating and label are written only when both are given; otherwise the check below expects
    // neither.
    const bool level = rating && label;
    // Filtered once, so the planned value and the checked value are the same string.
    const std::optional<std::string> clean_label = level ? std::optional(xml_chars_only(*label)) : std::nullopt;
    if (level) {
        // Declared before the values so that plan_value's last fallback can find the prefix
        // through the plan.
        if (auto r = plan_namespace(plan, "xmp", kXmpNs); !r) return std::unexpected(r.error());
        if (auto r = plan_value(plan, "xmp:Rating", std::to_string(*rating)); !r) return std::unexpected(r.error());
        if (auto r = plan_value(plan, "xmp:Label", *clean_label); !r) return std::unexpected(r.error());
    }
    const std::string caption = caption_text(comment);
    if (!caption.empty()) {
        if (auto r = plan_namespace(plan, "dc", kDcNs); !r) return std::unexpected(r.error());
        if (auto r = plan_description(plan, caption); !r) return std::unexpected(r.error());
    }
    std::string out = applied(text, plan.edits);
    // The result must pass check_sidecar with the values written, or only the error comes back.
    if (auto r = check_sidecar(out, level ? rating : std::nullopt, clean_label, caption); !r)
        return std::unexpected(r.error());
    return out;
}

}  // namespace

std::string new_sidecar(std::optional<int> rating, const std::optional<std::string>& label, std::string_view comment) {
    const std::string caption = caption_text(comment);
    const bool described = !caption.empty();

    // Both xmp and dc are always declared on the description, used or not.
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
    // A caption needs child elements and an end tag; without one the description closes itself.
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
    // `text` is replaced only after scanning, patching and checking all succeed.
    auto scan = scan_xml(text);
    if (!scan) return std::unexpected(std::move(scan.error()));
    auto out = patched(text, *scan, rating, label, comment);
    if (!out) return std::unexpected(std::move(out.error()));
    text = std::move(*out);
    return {};
}

std::expected<std::string, std::string> updated_sidecar(std::string_view old, std::optional<int> rating,
                                                        const std::optional<std::string>& label,
                                                        std::string_view comment) {
    // The check is a literal search, so an empty text, or a description written under a prefix
    // other than rdf, leads to a fresh document.
    if (old.empty() || old.find("<rdf:Description") == npos) return new_sidecar(rating, label, comment);
    auto scan = scan_xml(old);
    if (!scan) return std::unexpected(std::move(scan.error()));
    // Only inside a comment or CDATA, or nested where no catalogue looks: another format.
    if (top_descriptions(*scan).empty()) return new_sidecar(rating, label, comment);
    return patched(old, *scan, rating, label, comment);
}

PatchResult ensure_namespace(std::string& text, std::string_view prefix, std::string_view ns) {
    return one_step(text, [&](Plan& plan) { return plan_namespace(plan, prefix, ns); });
}

PatchResult set_xmp_value(std::string& text, std::string_view property, std::string_view value) {
    return one_step(text, [&](Plan& plan) { return plan_value(plan, property, value); });
}

PatchResult set_description(std::string& text, std::string_view comment) {
    return one_step(text, [&](Plan& plan) { return plan_description(plan, comment); });
}

}  // namespace mf::xmp
