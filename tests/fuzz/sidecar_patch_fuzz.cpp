// The sidecar patches on generated sidecars in the forms other programs
// write, and on arbitrary text. Checked with libxml2's tree reader, apart from
// the patcher's own reading:
// - a generated sidecar is always patched, and the result is well-formed,
//   namespace-correct XML holding rating, label and caption once each on the
//   top-level descriptions, with every other element, attribute and text of
//   the old sidecar still there;
// - arbitrary text is either refused or patched into such a result;
// - one of our own sidecars patched equals a new one for the merged values.
//
// Input: four flag bytes, then NUL-separated fields: label A, comment A,
// label B, comment B, a foreign value, then the rest as arbitrary text.

#include <cstdint>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/tree.h>

#include "xmp/sidecar.hpp"

namespace {

using mf::xmp::kDcNs;
using mf::xmp::kRdfNs;
using mf::xmp::kXmpNs;

void require(bool ok) {
    if (!ok) std::abort();
}

bool is(const xmlNode* node, std::string_view ns, std::string_view local) {
    return node->type == XML_ELEMENT_NODE && node->ns && node->ns->href &&
           ns == reinterpret_cast<const char*>(node->ns->href) && local == reinterpret_cast<const char*>(node->name);
}

std::string text_of(const xmlNode* node) {
    xmlChar* content = xmlNodeGetContent(node);
    std::string out = content ? reinterpret_cast<const char*>(content) : "";
    xmlFree(content);
    return out;
}

// What a reader gets back for written text.
std::string read_back(std::string_view written, bool in_attribute) {
    std::string out;
    for (std::size_t i = 0; i < written.size(); ++i) {
        char c = written[i];
        if (c == '\r') {
            if (i + 1 < written.size() && written[i + 1] == '\n') ++i;
            c = '\n';
        }
        if (in_attribute && (c == '\n' || c == '\t')) c = ' ';
        out.push_back(c);
    }
    return out;
}

struct Doc {
    xmlDoc* doc = nullptr;
    ~Doc() { xmlFreeDoc(doc); }
};

// Parses with libxml2's tree builder; null unless well-formed and namespace-correct.
bool parse(const std::string& text, Doc& out) {
    xmlParserCtxt* ctxt = xmlNewParserCtxt();
    if (!ctxt) return false;
    xmlDoc* doc = xmlCtxtReadMemory(ctxt, text.data(), static_cast<int>(text.size()), nullptr, "UTF-8",
                                    XML_PARSE_NONET | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);
    const bool ok = doc && ctxt->wellFormed && ctxt->nsWellFormed;
    xmlFreeParserCtxt(ctxt);
    if (!ok) {
        xmlFreeDoc(doc);
        return false;
    }
    out.doc = doc;
    return true;
}

bool top_level(const xmlNode* node) {
    return is(node, kRdfNs, "Description") && node->parent && is(node->parent, kRdfNs, "RDF");
}

bool is_ours(const xmlNode* node) {
    return top_level(node->parent) &&
           (is(node, kXmpNs, "Rating") || is(node, kXmpNs, "Label") || is(node, kDcNs, "description"));
}

// Every element (by its path of expanded names), attribute and text outside
// the three properties an export sets, counted.
void facts(const xmlNode* node, const std::string& path, std::map<std::string, int>& out) {
    for (const xmlNode* child = node; child; child = child->next) {
        if (child->type == XML_TEXT_NODE || child->type == XML_CDATA_SECTION_NODE) {
            std::string content = text_of(child);
            if (content.find_first_not_of(" \t\r\n") != std::string::npos) ++out[path + " text " + content];
            continue;
        }
        if (child->type != XML_ELEMENT_NODE || is_ours(child)) continue;
        const std::string name = std::string(child->ns && child->ns->href ? (const char*)child->ns->href : "") + " " +
                                 (const char*)child->name;
        const std::string here = path + "/" + name;
        ++out[here];
        for (const xmlAttr* a = child->properties; a; a = a->next) {
            const std::string ns = a->ns && a->ns->href ? (const char*)a->ns->href : "";
            const std::string local = (const char*)a->name;
            if (top_level(child) && ns == kXmpNs && (local == "Rating" || local == "Label")) continue;
            xmlChar* value = xmlNodeListGetString(child->doc, a->children, 1);
            ++out[here + " @" + ns + " " + local + "=" + (value ? (const char*)value : "")];
            xmlFree(value);
        }
        facts(child->children, here, out);
    }
}

std::map<std::string, int> facts_of(const Doc& doc) {
    std::map<std::string, int> out;
    facts(xmlDocGetRootElement(doc.doc), "", out);
    return out;
}

void collect_tops(const xmlNode* node, std::vector<const xmlNode*>& out) {
    for (; node; node = node->next) {
        if (node->type != XML_ELEMENT_NODE) continue;
        if (top_level(node)) out.push_back(node);
        collect_tops(node->children, out);
    }
}

// The value of a simple XMP property on the top-level descriptions; nullopt
// when it is absent or stands more than once.
std::optional<std::string> xmp_value(const std::vector<const xmlNode*>& tops, const char* local) {
    std::vector<std::string> found;
    for (const xmlNode* top : tops) {
        if (xmlChar *v = xmlGetNsProp(const_cast<xmlNode*>(top), BAD_CAST local, BAD_CAST kXmpNs.data())) {
            found.emplace_back(reinterpret_cast<const char*>(v));
            xmlFree(v);
        }
        for (const xmlNode* c = top->children; c; c = c->next)
            if (is(c, kXmpNs, local)) found.push_back(text_of(c));
    }
    if (found.size() != 1) return std::nullopt;
    return found.front();
}

std::optional<std::string> caption(const std::vector<const xmlNode*>& tops) {
    std::vector<const xmlNode*> found;
    for (const xmlNode* top : tops)
        for (const xmlNode* c = top->children; c; c = c->next)
            if (is(c, kDcNs, "description")) found.push_back(c);
    if (found.size() != 1) return std::nullopt;
    for (const xmlNode* alt = found.front()->children; alt; alt = alt->next) {
        if (!is(alt, kRdfNs, "Alt")) continue;
        for (const xmlNode* li = alt->children; li; li = li->next) {
            if (!is(li, kRdfNs, "li")) continue;
            xmlChar* lang = xmlGetNsProp(const_cast<xmlNode*>(li), BAD_CAST "lang", XML_XML_NAMESPACE);
            const bool x_default = lang && std::string_view(reinterpret_cast<const char*>(lang)) == "x-default";
            xmlFree(lang);
            if (x_default) return text_of(li);
        }
    }
    return std::nullopt;
}

// The patched text holds the values where a catalogue reads them and every old fact.
void check_patched(const std::string& before, const std::string& after, std::optional<int> rating,
                   const std::optional<std::string>& label, const std::string& comment) {
    Doc old_doc, new_doc;
    require(parse(after, new_doc));
    std::vector<const xmlNode*> tops;
    collect_tops(xmlDocGetRootElement(new_doc.doc), tops);
    if (rating) {
        require(xmp_value(tops, "Rating") == std::to_string(*rating));
        require(xmp_value(tops, "Label") == read_back(mf::xmp::xml_chars_only(*label), true) ||
                xmp_value(tops, "Label") == read_back(mf::xmp::xml_chars_only(*label), false));
    }
    const std::string wanted = mf::xmp::caption_text(comment);
    if (!wanted.empty()) require(caption(tops) == read_back(wanted, false));
    if (parse(before, old_doc)) require(facts_of(old_doc) == facts_of(new_doc));
}

// A sidecar in one of the forms other programs write, chosen by the flags.
std::string generated(std::uint32_t f, const std::string& foreign, const std::string& old_label) {
    const auto bits = [&](int shift, int count) { return (f >> shift) & ((1u << count) - 1); };
    const char q = bits(0, 1) ? '\'' : '"';
    const auto attr = [&](const std::string& name, const std::string& value) {
        return " " + name + "=" + q + mf::xmp::xml_escape_in(value, q) + q;
    };
    const std::string xmp_prefix = bits(1, 1) ? "xap" : "xmp";
    const unsigned xmp_at = bits(2, 2);       // 0 first description, 1 second, 2 rdf:RDF, 3 x:xmpmeta
    const unsigned rating_form = bits(4, 2);  // 0 none, 1 attribute, 2 element, 3 empty element
    const bool dc = bits(6, 1);
    const unsigned caption_form = bits(7, 2);  // 0 none, 1 alternative, 2 empty element, 3 with CDATA
    const bool label_element = bits(13, 1);
    const bool first_self_closing = bits(9, 1) && !label_element && rating_form < 2;
    const bool look = bits(10, 1);
    const bool comment = bits(11, 1);
    const bool second = bits(12, 1) || xmp_at == 1;

    const std::string xmp_decl = attr("xmlns:" + xmp_prefix, std::string(kXmpNs));
    std::string out;
    if (bits(14, 1)) out += "<?xpacket begin='\xEF\xBB\xBF' id='W5M0MpCehiHzreSzNTczkc9d'?>\n";
    out += "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\"" + std::string(xmp_at == 3 ? xmp_decl : "") + ">\n";
    out += " <rdf:RDF xmlns:rdf=\"" + std::string(kRdfNs) + "\"" + (xmp_at == 2 ? xmp_decl : "") + ">\n";
    if (comment) out += "  <!-- <rdf:Description xmp:Rating=\"9\"></rdf:Description> <dc:description> -->\n";

    // The description that holds the xmp values.
    const auto xmp_description = [&](bool self_closing) {
        std::string d = "  <rdf:Description" + attr("rdf:about", "");
        const bool declares = xmp_at == 0 || xmp_at == 1;
        if (declares) d += xmp_decl;
        if (look) d += attr("xmlns:crs", "http://ns.adobe.com/camera-raw-settings/1.0/");
        d += attr("xmlns:tiff", "http://ns.adobe.com/tiff/1.0/") + attr("tiff:Make", foreign);
        if (rating_form == 1) d += attr(xmp_prefix + ":Rating", "2");
        if (rating_form == 1 && !label_element) d += attr(xmp_prefix + ":Label", old_label);
        if (self_closing) return d + "/>\n";
        d += ">\n";
        if (rating_form == 2) d += "   <" + xmp_prefix + ":Rating>2</" + xmp_prefix + ":Rating>\n";
        if (rating_form == 3) d += "   <" + xmp_prefix + ":Rating/>\n";
        if (rating_form >= 2 || label_element)
            d += "   <" + xmp_prefix + ":Label>" + mf::xmp::xml_escape(old_label) + "</" + xmp_prefix + ":Label>\n";
        if (look)
            d += "   <crs:Look>\n    <rdf:Description crs:Name=\"Adobe Color\"" + attr(xmp_prefix + ":Rating", "3") +
                 "/>\n   </crs:Look>\n";
        d += "   <tiff:Artist>" + mf::xmp::xml_escape(foreign) + "</tiff:Artist>\n";
        return d + "  </rdf:Description>\n";
    };
    // The description that holds the Dublin Core values.
    std::string dc_description;
    if (dc) {
        dc_description = "  <rdf:Description" + attr("rdf:about", "") + attr("xmlns:dc", std::string(kDcNs)) + ">\n";
        if (caption_form == 1)
            dc_description += "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\">" +
                              mf::xmp::xml_escape(foreign) +
                              "</rdf:li><rdf:li xml:lang=\"fr\">b</rdf:li></rdf:Alt></dc:description>\n";
        if (caption_form == 2) dc_description += "   <dc:description/>\n";
        if (caption_form == 3)
            dc_description +=
                "   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\"><![CDATA[</dc:description>"
                "<rdf:Description>]]></rdf:li></rdf:Alt></dc:description>\n";
        dc_description +=
            "   <dc:creator><rdf:Seq><rdf:li>" + mf::xmp::xml_escape(foreign) + "</rdf:li></rdf:Seq></dc:creator>\n";
        dc_description += "  </rdf:Description>\n";
    }
    if (xmp_at == 1) {
        out += dc ? dc_description : "  <rdf:Description rdf:about=\"\"/>\n";
        out += xmp_description(first_self_closing);
    } else {
        out += xmp_description(first_self_closing);
        if (second)
            out += dc ? dc_description : "  <rdf:Description rdf:about=\"\"/>\n";
        else if (dc)
            out += dc_description;
    }
    out += " </rdf:RDF>\n</x:xmpmeta>\n";
    if (bits(14, 1)) out += "<?xpacket end=\"w\"?>\n";
    return out;
}

void ignore_error(void*, const char*, ...) {}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const bool quiet = [] {
        xmlInitParser();
        xmlSetGenericErrorFunc(nullptr, ignore_error);
        return true;
    }();
    (void)quiet;
    if (size < 4) return 0;
    const std::uint32_t flags = data[0] | (data[1] << 8) | (data[2] << 16) | (std::uint32_t(data[3]) << 24);
    std::string_view rest(reinterpret_cast<const char*>(data + 4), size - 4);
    std::vector<std::string> fields;
    while (fields.size() < 5) {
        const auto nul = rest.find('\0');
        if (nul == std::string_view::npos) break;
        fields.emplace_back(rest.substr(0, nul));
        rest.remove_prefix(nul + 1);
    }
    fields.emplace_back(rest);
    fields.resize(6);
    const std::string& label_a = fields[0];
    const std::string& comment_a = fields[1];
    const std::string& foreign = fields[4];
    const std::string& text = fields[5];

    const std::optional<int> rating_b =
        (flags & (1u << 16)) ? std::optional<int>(1 + 2 * ((flags >> 17) % 3)) : std::nullopt;
    const std::optional<std::string> label_b = rating_b ? std::optional<std::string>(fields[2]) : std::nullopt;
    const std::string& comment_b = fields[3];

    // A generated sidecar: always patched, and right.
    const std::string sidecar = generated(flags, foreign, label_a);
    std::string patched = sidecar;
    const auto result = mf::xmp::patch_sidecar(patched, rating_b, label_b, comment_b);
    require(result.has_value());
    check_patched(sidecar, patched, rating_b, label_b, comment_b);

    // Arbitrary text: refused and left alone, or right.
    std::string any = text;
    if (mf::xmp::patch_sidecar(any, rating_b, label_b, comment_b))
        check_patched(text, any, rating_b, label_b, comment_b);
    else
        require(any == text);

    // Our own sidecar with a level, patched: the same as a new one for the merged values.
    const int rating_a = 1 + 2 * ((flags >> 20) % 3);
    std::string own = mf::xmp::new_sidecar(rating_a, label_a, comment_a);
    require(mf::xmp::patch_sidecar(own, rating_b, label_b, comment_b).has_value());
    const bool b_described = !mf::xmp::caption_text(comment_b).empty();
    const std::string merged = mf::xmp::new_sidecar(rating_b ? *rating_b : rating_a, label_b ? *label_b : label_a,
                                                    b_described ? comment_b : comment_a);
    require(own == merged);
    return 0;
}
