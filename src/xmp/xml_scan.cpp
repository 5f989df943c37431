/*
 * Maps an XML text to an XmlScan by running libxml2's SAX2 parser with callbacks that share one
 * ScanState. on_start records each element in document order, takes its parent from a stack of
 * open elements, and finds the byte ranges of its tags and attributes. It does this by looking
 * back from the parser's consumed-byte position into the original text. The first failure is kept
 * and stops the parser, and scan_xml returns that reason instead of the scan. children,
 * namespace_of and prefix_for then walk the flat element array through parent indexes.
 */
#include "xmp/xml_scan.hpp"

#include <climits>
#include <cstddef>
#include <cstring>
#include <memory>

#include <libxml/parser.h>
#include <libxml/parserInternals.h>
#include <libxml/xmlerror.h>

namespace mf::xmp {

namespace {

struct ParserCtxtFree {
    void operator()(xmlParserCtxt* ctxt) const { xmlFreeParserCtxt(ctxt); }
};

// Reached by every callback through the context's userData.
struct ScanState {
    std::string_view text;
    xmlParserCtxt* ctxt = nullptr;
    XmlScan scan;
    std::vector<int> open;  // the elements not yet closed, innermost last
    std::string error;      // the first reason the text cannot be used
};

std::string to_string(const xmlChar* s) { return s ? std::string(reinterpret_cast<const char*>(s)) : std::string(); }

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

// Only the first reason is kept. The callbacks also return early once an error is set, so nothing
// more is recorded after it.
void fail(ScanState& state, std::string reason) {
    if (state.error.empty()) state.error = std::move(reason);
    xmlStopParser(state.ctxt);
}

// Where the parser stands in the text; -1 when it is inside an entity.
long position(const ScanState& state) {
    // A second input on the parser's stack, such as an expanded entity, means the consumed count
    // no longer maps to offsets in `text`.
    if (state.ctxt->inputNr != 1) return -1;
    const long at = xmlByteConsumed(state.ctxt);
    if (at < 0 || static_cast<std::size_t>(at) > state.text.size()) return -1;
    return at;
}

// The attributes of a start tag [from, to) as written: qualified name and value range.
struct WrittenAttribute {
    std::string_view name;
    // All three offsets index the whole text: value_begin is just after the opening quote and
    // value_end is at the closing one.
    std::size_t name_begin, value_begin, value_end;
    char quote;
};

// Reads name=quoted-value pairs between the element name and the tag end, allowing blanks around
// "=". Namespace declarations are lexed like any other attribute. Anything else returns false, so
// for ` a = 'x'` the result is name "a", quote '\'' and the value range of x.
bool lex_attributes(std::string_view text, std::size_t from, std::size_t to, std::vector<WrittenAttribute>& out) {
    std::size_t i = from;
    for (;;) {
        while (i < to && is_blank(text[i])) ++i;
        if (i >= to) return true;
        const std::size_t name_begin = i;
        while (i < to && !is_blank(text[i]) && text[i] != '=') ++i;
        const std::string_view name = text.substr(name_begin, i - name_begin);
        while (i < to && is_blank(text[i])) ++i;
        if (i >= to || text[i] != '=') return false;
        ++i;
        while (i < to && is_blank(text[i])) ++i;
        if (i >= to || (text[i] != '"' && text[i] != '\'')) return false;
        const char quote = text[i];
        const std::size_t value_begin = i + 1;
        const std::size_t value_end = text.find(quote, value_begin);
        // The value ends at the next quote of the same kind. A closing quote that lies past the
        // tag end fails.
        if (value_end == std::string_view::npos || value_end >= to) return false;
        out.push_back({name, name_begin, value_begin, value_end, quote});
        i = value_end + 1;
    }
}

// libxml2 hands attribute values over with "&" kept as "&#38;"; the rest is decoded.
std::string attribute_value(const xmlChar* begin, const xmlChar* end) {
    // Searching resumes one past each replaced "&", so a decoded "&" is never decoded again:
    // "&#38;#38;" becomes "&#38;", not "&".
    std::string value(reinterpret_cast<const char*>(begin), static_cast<std::size_t>(end - begin));
    for (std::size_t at = value.find("&#38;"); at != std::string::npos; at = value.find("&#38;", at + 1))
        value.replace(at, 5, "&");
    return value;
}

void on_start(void* ctx, const xmlChar* localname, const xmlChar* prefix, const xmlChar* uri, int nb_namespaces,
              const xmlChar** namespaces, int nb_attributes, int /*nb_defaulted*/, const xmlChar** attributes) {
    auto& state = *static_cast<ScanState*>(ctx);
    if (!state.error.empty()) return;
    // The consumed-byte position must fall inside the text, at the tag's ">" or at the "/" of
    // "/>".
    const long at = position(state);
    if (at < 0 || static_cast<std::size_t>(at) >= state.text.size())
        return fail(state, "an element the parser could not place");
    const auto tag_end = static_cast<std::size_t>(at);  // at the ">" or the "/" of "/>"

    XmlElement element;
    element.local = to_string(localname);
    element.prefix = to_string(prefix);
    element.uri = to_string(uri);
    element.parent = state.open.empty() ? -1 : state.open.back();
    // No "<" can stand inside a start tag, attribute values included.
    const auto lt = state.text.rfind('<', tag_end);
    const std::string qname = element.qualified_name();
    // The qualified name right after the "<" confirms the "<" found belongs to this element's
    // start tag.
    if (lt == std::string_view::npos || state.text.substr(lt + 1, qname.size()) != qname)
        return fail(state, "an element the parser could not place");
    element.start_begin = lt;
    element.name_end = lt + 1 + qname.size();
    element.self_closing = state.text[tag_end] == '/';
    element.start_end = tag_end + (element.self_closing ? 2 : 1);

    // The namespaces array holds prefix and URI pairs. A null prefix, for the default namespace,
    // is stored as "".
    for (std::ptrdiff_t i = 0; i < nb_namespaces; ++i)
        element.declarations.emplace_back(to_string(namespaces[2 * i]), to_string(namespaces[2 * i + 1]));

    std::vector<WrittenAttribute> written;
    if (!lex_attributes(state.text, element.name_end, tag_end, written))
        return fail(state, "a start tag the parser could not place");
    // libxml2 passes five pointers per attribute: local name, prefix, URI, and the begin and end
    // of the value.
    for (std::ptrdiff_t i = 0; i < nb_attributes; ++i) {
        const xmlChar** a = attributes + 5 * i;
        XmlAttribute attribute;
        attribute.local = to_string(a[0]);
        attribute.prefix = to_string(a[1]);
        attribute.uri = to_string(a[2]);
        attribute.value = attribute_value(a[3], a[4]);
        const std::string name = attribute.prefix.empty() ? attribute.local : attribute.prefix + ":" + attribute.local;
        bool placed = false;
        // Each parsed attribute is matched to the written one with the same qualified name. An
        // attribute that cannot be matched fails the scan rather than being left without offsets.
        for (const auto& w : written) {
            if (w.name != name) continue;
            attribute.name_begin = w.name_begin;
            attribute.value_begin = w.value_begin;
            attribute.value_end = w.value_end;
            attribute.quote = w.quote;
            placed = true;
            break;
        }
        if (!placed) return fail(state, "an attribute the parser could not place");
        element.attributes.push_back(std::move(attribute));
    }

    const int index = static_cast<int>(state.scan.elements.size());
    // The new element's index is its position in `elements`, and its parent is marked as holding
    // child elements.
    if (element.parent >= 0) state.scan.elements[static_cast<std::size_t>(element.parent)].has_child_elements = true;
    state.scan.elements.push_back(std::move(element));
    state.open.push_back(index);
}

// End tags pair with the innermost open element, which the stack keeps in step with on_start.
void on_end(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    auto& state = *static_cast<ScanState*>(ctx);
    if (!state.error.empty() || state.open.empty()) return;
    XmlElement& element = state.scan.elements[static_cast<std::size_t>(state.open.back())];
    state.open.pop_back();
    if (element.self_closing) {
        // A self-closing element has no end tag, so both end offsets collapse to start_end.
        element.end_begin = element.end_end = element.start_end;
        return;
    }
    const long at = position(state);  // just after the end tag's ">"
    if (at <= 0) return fail(state, "an end tag the parser could not place");
    // Searching back from the byte before the end tag's ">" finds its "<". A "<" before start_end
    // would lie inside the element's own start tag, which fails.
    const auto lt = state.text.rfind('<', static_cast<std::size_t>(at) - 1);
    if (lt == std::string_view::npos || lt < element.start_end)
        return fail(state, "an end tag the parser could not place");
    element.end_begin = lt;
    element.end_end = static_cast<std::size_t>(at);
}

// Text goes to the innermost open element only, so with "a<b/>c" the parent's text is "ac". Text
// with no element open is dropped.
void on_text(void* ctx, const xmlChar* chars, int len) {
    auto& state = *static_cast<ScanState*>(ctx);
    if (!state.error.empty() || state.open.empty()) return;
    state.scan.elements[static_cast<std::size_t>(state.open.back())].text.append(reinterpret_cast<const char*>(chars),
                                                                                 static_cast<std::size_t>(len));
}

// Any internal subset fails the scan.
void on_doctype(void* ctx, const xmlChar*, const xmlChar*, const xmlChar*) {
    fail(*static_cast<ScanState*>(ctx), "it holds a document type declaration");
}

void on_error(void* ctx, xmlError* error) {
    auto& state = *static_cast<ScanState*>(ctx);
    // Warnings are ignored, and only the first error is reported.
    if (error == nullptr || error->level < XML_ERR_ERROR || !state.error.empty()) return;
    std::string message = error->message ? error->message : "error";
    while (!message.empty() && is_blank(message.back())) message.pop_back();
    fail(state, "not well-formed XML (line " + std::to_string(error->line) + ": " + message + ")");
}

}  // namespace

// This relies on document order: an element's descendants follow it contiguously. With elements 0
// (root), 1 and 3 under 0 and 2 under 1, children(1) collects 2 and stops at 3, whose parent 0 is
// less than 1. Grandchildren, whose parent is greater than `element`, are skipped.
std::vector<int> XmlScan::children(int element) const {
    std::vector<int> out;
    for (auto at = static_cast<std::size_t>(element) + 1; at < elements.size(); ++at) {
        const int parent = elements[at].parent;
        if (parent == element)
            out.push_back(static_cast<int>(at));
        else if (parent < element)
            break;  // past the element's end
    }
    return out;
}

std::optional<std::string> XmlScan::namespace_of(int element, std::string_view prefix) const {
    // The "xml" prefix is bound without any declaration.
    if (prefix == "xml") return std::string(kXmlNs);
    // Walking from the element up to the root means the innermost declaration of a prefix wins.
    for (int at = element; at >= 0; at = elements[static_cast<std::size_t>(at)].parent) {
        for (const auto& [p, uri] : elements[static_cast<std::size_t>(at)].declarations)
            if (p == prefix) return uri;
    }
    return std::nullopt;
}

// Candidates are gathered from the innermost element outward. The default namespace is skipped,
// and so is any prefix that a nearer declaration rebinds to another URI. `preferred` returns at
// once; otherwise the first other prefix found is returned.
std::optional<std::string> XmlScan::prefix_for(int element, std::string_view uri, std::string_view preferred) const {
    std::optional<std::string> found;
    for (int at = element; at >= 0; at = elements[static_cast<std::size_t>(at)].parent) {
        for (const auto& [p, u] : elements[static_cast<std::size_t>(at)].declarations) {
            // An inner declaration of the same prefix hides this one.
            if (p.empty() || u != uri || namespace_of(element, p) != uri) continue;
            if (p == preferred) return p;
            if (!found) found = p;
        }
    }
    return found;
}

std::expected<XmlScan, std::string> scan_xml(std::string_view text) {
    // The static initialiser runs xmlInitParser once, on the first call.
    static const bool initialised = (xmlInitParser(), true);
    (void)initialised;
    // libxml2 takes the length as an int.
    if (text.size() > static_cast<std::size_t>(INT_MAX)) return std::unexpected(std::string("too large"));

    ScanState state;
    state.text = text;
    std::unique_ptr<xmlParserCtxt, ParserCtxtFree> ctxt(
        xmlCreateMemoryParserCtxt(text.data(), static_cast<int>(text.size())));
    if (!ctxt) return std::unexpected(std::string("out of memory"));
    state.ctxt = ctxt.get();

    // The context frees its handler: it must come from libxml2's allocator.
    auto* sax = static_cast<xmlSAXHandler*>(xmlMalloc(sizeof(xmlSAXHandler)));
    if (sax == nullptr) return std::unexpected(std::string("out of memory"));
    std::memset(sax, 0, sizeof *sax);
    // The SAX2 magic makes libxml2 call the namespace-aware startElementNs and endElementNs
    // handlers, not the SAX1 ones.
    sax->initialized = XML_SAX2_MAGIC;
    sax->startElementNs = on_start;
    sax->endElementNs = on_end;
    sax->characters = on_text;
    // Ignorable whitespace and CDATA blocks both go to on_text, so an element's text holds all of
    // its character data.
    sax->ignorableWhitespace = on_text;
    sax->cdataBlock = on_text;
    sax->internalSubset = on_doctype;
    sax->serror = on_error;
    // The context's default handler is freed before it is replaced, because the context will free
    // only the new one.
    if (ctxt->sax != nullptr) xmlFree(ctxt->sax);
    ctxt->sax = sax;
    ctxt->userData = &state;
    // The text is UTF-8 whatever its declaration says: offsets are bytes of it.
    xmlCtxtUseOptions(ctxt.get(), XML_PARSE_NONET | XML_PARSE_IGNORE_ENC | XML_PARSE_NOERROR | XML_PARSE_NOWARNING);

    xmlParseDocument(ctxt.get());
    if (!state.error.empty()) return std::unexpected(std::move(state.error));
    // This reason is used when the parser marks the text not well-formed, or not
    // namespace-well-formed, without on_error having recorded a reason.
    if (!ctxt->wellFormed || !ctxt->nsWellFormed) return std::unexpected(std::string("not well-formed XML"));
    return std::move(state.scan);
}

}  // namespace mf::xmp
