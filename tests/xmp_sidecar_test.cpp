// Sidecar text: the new-sidecar template and the text patches, as exact text.

#include <gtest/gtest.h>

#include "xmp/sidecar.hpp"

namespace mf::xmp {
namespace {

// The opening every sidecar from new_sidecar shares. It stops inside the rdf:Description start
// tag, right after the dc declaration, so each case appends its own attributes and then ">" or
// "/>".
const std::string kHead =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Morrowfell\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
// Closes rdf:RDF and the meta wrapper only. rdf:Description is closed either by description_lines
// or by "/>" on the start tag, so the tail never holds it.
const std::string kTail =
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

// Patches and fails the test when the patch is refused.
void patch(std::string& text, std::optional<int> rating, const std::optional<std::string>& label,
           std::string_view comment) {
    // patch_sidecar edits text in place and returns a value whose error() carries the reason. The
    // refusal test shows a refused patch leaves the text as it was.
    const auto result = patch_sidecar(text, rating, label, comment);
    // An ASSERT in a void helper only returns from the helper. The failure is recorded and the
    // calling test goes on, so its later EXPECT_EQ also reports the unpatched text.
    ASSERT_TRUE(result.has_value()) << result.error();
}

// Builds the caption block new_sidecar writes, plus the end tag of rdf:Description. The argument
// goes in verbatim, so callers pass it already escaped, e.g. "Tom &amp; Jerry &lt;3".
std::string description_lines(const std::string& escaped) {
    return "   <dc:description>\n"
           "    <rdf:Alt>\n"
           "     <rdf:li xml:lang=\"x-default\">" +
           escaped +
           "</rdf:li>\n"
           "    </rdf:Alt>\n"
           "   </dc:description>\n"
           "  </rdf:Description>\n";
}

// Pins each namespace constant by its length, so a changed or mistyped URI in the library fails
// here even though the sidecar cases spell the URIs out literally.
TEST(NamespaceNames, HaveTheirStandardLengths) {
    EXPECT_EQ(kRdfNs.size(), 43u);
    EXPECT_EQ(kXmpNs.size(), 28u);
    EXPECT_EQ(kDcNs.size(), 32u);
}

// The ampersand is replaced before the other characters, so an existing entity is escaped again:
// "&amp;" becomes "&amp;amp;". The apostrophe and accented letters pass through unchanged, and
// empty input gives empty output.
TEST(XmlEscape, EscapesAmpersandFirstAndLeavesTheApostrophe) {
    const struct {
        const char* in;
        const char* out;
    } cases[] = {
        {"Tom & Jerry <3", "Tom &amp; Jerry &lt;3"},
        {"say \"hi\" > bye", "say &quot;hi&quot; &gt; bye"},
        {"l'été", "l'été"},
        {"&amp;", "&amp;amp;"},
        {"", ""},
    };
    // Streaming c.in names the failing input in the message.
    for (const auto& c : cases) EXPECT_EQ(xml_escape(c.in), c.out) << c.in;
}

// A rating makes rating and label attributes. A comment adds the caption block; without one the
// description self-closes with "/>". With no rating, the start tag closes right after the
// namespaces. The comment is trimmed, including the no-break space, so a blank comment counts as
// none. An empty label is still written as xmp:Label="".
TEST(NewSidecar, WritesTheThreeForms) {
    const struct {
        const char* what;
        std::optional<int> rating;
        std::optional<std::string> label;
        const char* comment;
        std::string text;
    } cases[] = {
        {"level and comment: all fifteen lines, comment trimmed", 5, "Green", "  Belle photo  ",
         kHead + "\n    xmp:Rating=\"5\"\n    xmp:Label=\"Green\">\n" + description_lines("Belle photo") + kTail},
        {"level, blank comment: lines 1-7, 14, 15", 3, "Yellow", " \t\n\u00A0",
         kHead + "\n    xmp:Rating=\"3\"\n    xmp:Label=\"Yellow\"/>\n" + kTail},
        {"comment only: lines 1-5, 8-15", std::nullopt, std::nullopt, "Only words",
         kHead + ">\n" + description_lines("Only words") + kTail},
        {"empty label still written", 1, "", "", kHead + "\n    xmp:Rating=\"1\"\n    xmp:Label=\"\"/>\n" + kTail},
        {"label and comment escaped, inner line breaks kept", 5, "Vert \"clair\" & <sombre>",
         "Tom & Jerry <3\nl'autre > \"lui\"",
         kHead + "\n    xmp:Rating=\"5\"\n    xmp:Label=\"Vert &quot;clair&quot; &amp; &lt;sombre&gt;\">\n" +
             description_lines("Tom &amp; Jerry &lt;3\nl'autre &gt; &quot;lui&quot;") + kTail},
    };
    // Each case compares the whole output, so any change in indentation or line breaks fails here.
    for (const auto& c : cases) EXPECT_EQ(new_sidecar(c.rating, c.label, c.comment), c.text) << c.what;
}

// Patching any of our own sidecars must give, byte for byte, what new_sidecar writes for the new
// values. The patch gets the comment untrimmed and unescaped, while the expected text is built
// from the trimmed one, so patch and creation trim and escape alike.
TEST(PatchSidecar, OurOwnSidecarPatchedEqualsANewOneForTheNewValues) {
    const struct {
        std::optional<int> rating;
        std::optional<std::string> label;
        const char* comment;
    } before[] = {
        {5, "Green", "Belle photo"},
        {3, "Yellow", ""},
        {1, "", "x"},
    };
    for (const auto& b : before) {
        // The third earlier state has an empty label and a one-letter comment, so an empty
        // attribute value is replaced too.
        std::string text = new_sidecar(b.rating, b.label, b.comment);
        patch(text, 1, "Red & Blue", "  Nouveau \"texte\"  ");
        EXPECT_EQ(text, new_sidecar(1, "Red & Blue", "Nouveau \"texte\"")) << "from " << b.comment;
        // Patching again with the same values changes nothing.
        const std::string once = text;
        // Patching a second time with the same values must leave the text unchanged. A second
        // Rating attribute or a second caption would make it differ.
        patch(text, 1, "Red & Blue", "  Nouveau \"texte\"  ");
        EXPECT_EQ(text, once);
    }
}

TEST(PatchSidecar, RemovesNothing) {
    // A blank comment keeps the description; no level keeps rating and label.
    std::string text = new_sidecar(5, "Green", "Gardée");
    // " \n " trims to empty, so "Gardée" stays while rating and label move from 5/Green to
    // 3/Yellow.
    patch(text, 3, "Yellow", " \n ");
    EXPECT_EQ(text, new_sidecar(3, "Yellow", "Gardée"));
    // With no rating and no label, the 3/Yellow attributes stay and only the caption text changes.
    patch(text, std::nullopt, std::nullopt, "Autre");
    EXPECT_EQ(text, new_sidecar(3, "Yellow", "Autre"));
    // No rating, no label and an empty comment change nothing: the text still equals the
    // 3/Yellow/Autre sidecar.
    patch(text, std::nullopt, std::nullopt, "");
    EXPECT_EQ(text, new_sidecar(3, "Yellow", "Autre"));
}

// Each case: a sidecar as some program wrote it, one patch, the exact text after.
TEST(PatchSidecar, ChangesOnlyWhatThePatchNames) {
    // The expected texts show where inserts go. New attributes and declarations go right after
    // "<rdf:Description", each on its own indented line, with later inserts ahead of earlier ones
    // (Label above Rating). The old attributes follow on the same line. Existing attributes or
    // elements keep their place and only their values change. A new caption is inserted after the
    // indentation already in front of the end tag. Several language alternatives collapse to one
    // x-default item, and unrelated children such as dc:creator stay.
    const struct {
        const char* what;
        std::string before;
        std::optional<int> rating;
        std::optional<std::string> label;
        std::string comment;
        std::string expected;
    } cases[] = {
        {"a level into a description-only sidecar goes ahead of rdf:about",
         new_sidecar(std::nullopt, std::nullopt, "Texte"), 5, "Green", "",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Morrowfell\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description\n"
         "    xmp:Label=\"Green\"\n"
         "    xmp:Rating=\"5\" rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n" +
             description_lines("Texte") + kTail},
        {"attribute form: only the values are replaced",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
         "    xmp:Rating=\"2\"\n"
         "    xmp:Label=\"Purple\"\n"
         "    tiff:Make=\"Canon\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n",
         5, "Rouge", "",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
         "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
         "    xmp:Rating=\"5\"\n"
         "    xmp:Label=\"Rouge\"\n"
         "    tiff:Make=\"Canon\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"},
        {"element form: only the texts are replaced",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
         "   <xmp:Rating>2</xmp:Rating>\n"
         "   <xmp:Label>Red</xmp:Label>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n",
         3, "Jaune", "",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
         "   <xmp:Rating>3</xmp:Rating>\n"
         "   <xmp:Label>Jaune</xmp:Label>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"},
        {"a description goes before the end tag of an open rdf:Description",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
         "   <xmp:Rating>2</xmp:Rating>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n",
         std::nullopt, std::nullopt, "Légende",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description\n"
         "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\" rdf:about=\"\" "
         "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
         "   <xmp:Rating>2</xmp:Rating>\n"
         "  <dc:description>\n"
         "    <rdf:Alt>\n"
         "     <rdf:li xml:lang=\"x-default\">Légende</rdf:li>\n"
         "    </rdf:Alt>\n"
         "   </dc:description>\n"
         "  </rdf:Description>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n"},
        {"a self-closing rdf:Description without our namespaces is expanded",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"Canon\"/>\n"
         " </rdf:RDF>\n"
         "</x:xmpmeta>\n",
         5, "Green", "Belle photo",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description\n"
         "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
         "    xmp:Label=\"Green\"\n"
         "    xmp:Rating=\"5\"\n"
         "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" rdf:about=\"\" "
         "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"Canon\">\n" +
             description_lines("Belle photo") + kTail},
        {"several language alternatives become one default",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
         "   <dc:description>\n"
         "    <rdf:Alt>\n"
         "     <rdf:li xml:lang=\"x-default\">Old</rdf:li>\n"
         "     <rdf:li xml:lang=\"fr-FR\">Ancien</rdf:li>\n"
         "     <rdf:li xml:lang=\"de-DE\">Alt</rdf:li>\n"
         "    </rdf:Alt>\n"
         "   </dc:description>\n"
         "   <dc:creator>Someone</dc:creator>\n"
         "  </rdf:Description>\n" +
             kTail,
         std::nullopt, std::nullopt, "New",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
         " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
         "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n"
         "   <dc:description>\n"
         "    <rdf:Alt>\n"
         "     <rdf:li xml:lang=\"x-default\">New</rdf:li>\n"
         "    </rdf:Alt>\n"
         "   </dc:description>\n"
         "   <dc:creator>Someone</dc:creator>\n"
         "  </rdf:Description>\n" +
             kTail},
    };
    for (const auto& c : cases) {
        // SCOPED_TRACE names the case in every failure inside the loop, including the ASSERT
        // inside patch.
        SCOPED_TRACE(c.what);
        // Works on a copy so that c.before stays untouched.
        std::string text = c.before;
        patch(text, c.rating, c.label, c.comment);
        EXPECT_EQ(text, c.expected);
    }
}

// A sidecar around `body`: the meta wrapper and rdf:RDF, nothing declared on them.
std::string doc(const std::string& body) {
    // The body must supply its own line breaks and indentation. doc("") gives a sidecar with no
    // rdf:Description at all.
    return "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
           " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n" +
           body + " </rdf:RDF>\n</x:xmpmeta>\n";
}

// Declaration strings exactly as written in the text, used both to build the inputs and to spell
// out the expected inserted declarations.
const std::string kXmpDecl = "xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"";
// The dc declaration in the same form, for the caption and the two-description cases.
const std::string kDcDecl = "xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";

// A look block as Lightroom writes it: a property holding its own rdf:Description.
const std::string kLook =
    "   <crs:Look>\n"
    "    <rdf:Description crs:Name=\"Adobe Color\" crs:Amount=\"1\">\n"
    "     <crs:Group>\n"
    "      <rdf:Alt><rdf:li xml:lang=\"x-default\">Profiles</rdf:li></rdf:Alt>\n"
    "     </crs:Group>\n"
    "    </rdf:Description>\n"
    "   </crs:Look>\n";
// A third namespace, so the nested cases have a property holding an inner rdf:Description that
// carries its own attributes.
const std::string kCrsDecl = "xmlns:crs=\"http://ns.adobe.com/camera-raw-settings/1.0/\"";

// A declaration in scope leaves the text unchanged. In scope means on the meta wrapper or on any
// top-level description, under any prefix. A declaration in a comment or a nested description does
// not count, nor does a prefix bound to a longer URI. Otherwise the declaration goes on the first
// top-level description, on a new indented line right after its name. With no top-level
// description, nothing is added and the call still succeeds.
TEST(EnsureNamespace, DeclaresOnTheFirstTopLevelDescriptionUnlessOneHasIt) {
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"declared on the meta wrapper: in scope, unchanged",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" " + kXmpDecl + "><rdf:RDF xmlns:rdf=\"" + std::string(kRdfNs) +
             "\"><rdf:Description/></rdf:RDF></x:xmpmeta>",
         "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" " + kXmpDecl + "><rdf:RDF xmlns:rdf=\"" + std::string(kRdfNs) +
             "\"><rdf:Description/></rdf:RDF></x:xmpmeta>"},
        {"declared on a later description (as exiftool writes): unchanged",
         doc("  <rdf:Description " + kDcDecl + "/>\n  <rdf:Description " + kXmpDecl + "/>\n"),
         doc("  <rdf:Description " + kDcDecl + "/>\n  <rdf:Description " + kXmpDecl + "/>\n")},
        {"under another prefix (xap): unchanged",
         doc("  <rdf:Description xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"/>\n"),
         doc("  <rdf:Description xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"/>\n")},
        {"a longer prefix does not count",
         doc("  <rdf:Description xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"/>\n"),
         doc("  <rdf:Description\n    " + kXmpDecl + " xmlns:xmpMM=\"http://ns.adobe.com/xap/1.0/mm/\"/>\n")},
        {"a declaration inside a comment does not count",
         doc("  <!-- <rdf:Description " + kXmpDecl + "/> -->\n  <rdf:Description/>\n"),
         doc("  <!-- <rdf:Description " + kXmpDecl + "/> -->\n  <rdf:Description\n    " + kXmpDecl + "/>\n")},
        {"a declaration inside a nested description does not count",
         doc("  <rdf:Description " + kCrsDecl + ">\n   <crs:Look><rdf:Description " + kXmpDecl +
             "/></crs:Look>\n  </rdf:Description>\n"),
         doc("  <rdf:Description\n    " + kXmpDecl + " " + kCrsDecl + ">\n   <crs:Look><rdf:Description " + kXmpDecl +
             "/></crs:Look>\n  </rdf:Description>\n")},
        {"no top-level description: unchanged", doc(""), doc("")},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        // Asks for prefix "xmp" with kXmpNs. The ASSERT stops the loop at the first case that is
        // refused.
        ASSERT_TRUE(ensure_namespace(text, "xmp", kXmpNs).has_value()) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
    }
}

// An existing property, as an attribute or an element on a top-level description, under any prefix
// bound to the namespace, has only its value replaced. The value is escaped for the quote in use:
// inside double quotes the apostrophe stays, inside single quotes it becomes &apos;. Matches in
// comments, CDATA or nested descriptions are skipped. Then a new attribute goes on the description
// declaring the namespace, under the prefix declared there.
TEST(SetXmpValue, FindsThePropertyWhereACatalogueReadsIt) {
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"attribute in double quotes, value escaped", doc("  <rdf:Description " + kXmpDecl + " xmp:Label=\"old\"/>\n"),
         doc("  <rdf:Description " + kXmpDecl + " xmp:Label=\"a&amp;b'\"/>\n")},
        {"attribute in single quotes: the quote stays, the apostrophe is escaped",
         doc("  <rdf:Description " + kXmpDecl + " xmp:Label='old'/>\n"),
         doc("  <rdf:Description " + kXmpDecl + " xmp:Label='a&amp;b&apos;'/>\n")},
        {"the older xap: prefix is the same property",
         doc("  <rdf:Description xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:Label=\"old\"/>\n"),
         doc("  <rdf:Description xmlns:xap=\"http://ns.adobe.com/xap/1.0/\" xap:Label=\"a&amp;b'\"/>\n")},
        {"element: only its text",
         doc("  <rdf:Description " + kXmpDecl + ">\n   <xmp:Label>old</xmp:Label>\n  </rdf:Description>\n"),
         doc("  <rdf:Description " + kXmpDecl + ">\n   <xmp:Label>a&amp;b'</xmp:Label>\n  </rdf:Description>\n")},
        {"empty element gets an end tag",
         doc("  <rdf:Description " + kXmpDecl + ">\n   <xmp:Label/>\n  </rdf:Description>\n"),
         doc("  <rdf:Description " + kXmpDecl + ">\n   <xmp:Label>a&amp;b'</xmp:Label>\n  </rdf:Description>\n")},
        {"markup in a comment is not the property",
         doc("  <!-- <xmp:Label>x</xmp:Label> xmp:Label=\"y\" -->\n  <rdf:Description " + kXmpDecl +
             ">\n   <xmp:Label>old</xmp:Label>\n  </rdf:Description>\n"),
         doc("  <!-- <xmp:Label>x</xmp:Label> xmp:Label=\"y\" -->\n  <rdf:Description " + kXmpDecl +
             ">\n   <xmp:Label>a&amp;b'</xmp:Label>\n  </rdf:Description>\n")},
        {"markup in CDATA is not the property",
         doc("  <rdf:Description " + kXmpDecl + " " + kDcDecl +
             ">\n   <dc:source><![CDATA[<xmp:Label>x</xmp:Label>]]></dc:source>\n  </rdf:Description>\n"),
         doc("  <rdf:Description\n    xmp:Label=\"a&amp;b'\" " + kXmpDecl + " " + kDcDecl +
             ">\n   <dc:source><![CDATA[<xmp:Label>x</xmp:Label>]]></dc:source>\n  </rdf:Description>\n")},
        {"a value inside a nested description is not the photo's",
         doc("  <rdf:Description " + kXmpDecl + " " + kCrsDecl +
             ">\n   <crs:Look><rdf:Description xmp:Label=\"inner\"/></crs:Look>\n  </rdf:Description>\n"),
         doc("  <rdf:Description\n    xmp:Label=\"a&amp;b'\" " + kXmpDecl + " " + kCrsDecl +
             ">\n   <crs:Look><rdf:Description xmp:Label=\"inner\"/></crs:Look>\n  </rdf:Description>\n")},
        {"new attribute on the description where the namespace is declared",
         doc("  <rdf:Description " + kDcDecl + "/>\n  <rdf:Description " + kXmpDecl + "/>\n"),
         doc("  <rdf:Description " + kDcDecl + "/>\n  <rdf:Description\n    xmp:Label=\"a&amp;b'\" " + kXmpDecl +
             "/>\n")},
        {"new attribute under the prefix declared there",
         doc("  <rdf:Description xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"/>\n"),
         doc("  <rdf:Description\n    xap:Label=\"a&amp;b'\" xmlns:xap=\"http://ns.adobe.com/xap/1.0/\"/>\n")},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        // "a&b'" tests both characters: the ampersand is always escaped, the apostrophe only
        // inside single quotes.
        ASSERT_TRUE(set_xmp_value(text, "xmp:Label", "a&b'").has_value()) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
    }
}

// An existing dc:description on the top-level description is replaced whole, including its
// empty-element form. CDATA is read as text, so a "</dc:description>" inside it does not end the
// old caption. Otherwise the caption goes before the description's end tag, after any nested
// block. A self-closing description is opened and given an end tag.
TEST(SetDescription, PutsTheCaptionOnTheTopLevelDescription) {
    // The block set_description writes for "c". It carries no leading indentation, so each
    // expected text puts the "  " or "   " that precedes it.
    const std::string caption =
        "<dc:description>\n    <rdf:Alt>\n     <rdf:li xml:lang=\"x-default\">c</rdf:li>\n    </rdf:Alt>\n"
        "   </dc:description>";
    const struct {
        const char* what;
        std::string before;
        std::string after;
    } cases[] = {
        {"after a nested look block, not inside it",
         doc("  <rdf:Description " + kDcDecl + " " + kCrsDecl + ">\n" + kLook + "  </rdf:Description>\n"),
         doc("  <rdf:Description " + kDcDecl + " " + kCrsDecl + ">\n" + kLook + "  " + caption +
             "\n  </rdf:Description>\n")},
        {"an end tag inside CDATA is text: the whole old caption goes",
         doc("  <rdf:Description " + kDcDecl +
             ">\n   <dc:description><rdf:Alt><rdf:li xml:lang=\"x-default\"><![CDATA[a</dc:description>b]]>"
             "</rdf:li></rdf:Alt></dc:description>\n  </rdf:Description>\n"),
         doc("  <rdf:Description " + kDcDecl + ">\n   " + caption + "\n  </rdf:Description>\n")},
        {"an empty-element caption is replaced",
         doc("  <rdf:Description " + kDcDecl + ">\n   <dc:description/>\n  </rdf:Description>\n"),
         doc("  <rdf:Description " + kDcDecl + ">\n   " + caption + "\n  </rdf:Description>\n")},
        {"the first \"/>\" belongs to a child: inserted before the end tag",
         doc("  <rdf:Description " + kDcDecl + "><dc:source/>\n  </rdf:Description>\n"),
         doc("  <rdf:Description " + kDcDecl + "><dc:source/>\n  " + caption + "\n  </rdf:Description>\n")},
        {"a self-closing description is expanded", doc("  <rdf:Description a=\"1\" " + kDcDecl + "/>\n"),
         doc("  <rdf:Description a=\"1\" " + kDcDecl + ">\n   " + caption + "\n  </rdf:Description>\n")},
        {"onto the description that declares the namespace",
         doc("  <rdf:Description " + kXmpDecl + "/>\n  <rdf:Description " + kDcDecl + "/>\n"),
         doc("  <rdf:Description " + kXmpDecl + "/>\n  <rdf:Description " + kDcDecl + ">\n   " + caption +
             "\n  </rdf:Description>\n")},
    };
    for (const auto& c : cases) {
        std::string text = c.before;
        // Every case sets the caption "c", matching the caption block above.
        ASSERT_TRUE(set_description(text, "c").has_value()) << c.what;
        EXPECT_EQ(text, c.after) << c.what;
    }
}

// A refusal carries a reason and leaves the text untouched. Reasons cover malformed XML, an
// undeclared prefix, a document type declaration, the xmp prefix bound to another URI, and a
// property that would end up on two top-level descriptions.
TEST(PatchSidecar, RefusesWhatItCannotPatchSafelyAndLeavesTheText) {
    const struct {
        const char* what;
        std::string text;
        const char* reason;
    } cases[] = {
        {"not well-formed", doc("  <rdf:Description " + kXmpDecl + ">\n"), "not well-formed XML (line "},
        {"undeclared prefix", doc("  <rdf:Description><xmp:Rating>2</xmp:Rating></rdf:Description>\n"),
         "not well-formed XML (line 3: Namespace prefix xmp on Rating is not defined)"},
        {"a document type declaration", "<!DOCTYPE x:xmpmeta>\n" + doc("  <rdf:Description/>\n"),
         "it holds a document type declaration"},
        {"the prefix xmp taken by another namespace",
         doc("  <rdf:Description xmlns:xmp=\"urn:other\" xmp:Rating=\"2\"/>\n"),
         "the prefix \"xmp\" stands for another namespace there"},
        {"the rating stated twice",
         doc("  <rdf:Description " + kXmpDecl + " xmp:Rating=\"1\"/>\n  <rdf:Description " + kXmpDecl +
             "><xmp:Rating>2</xmp:Rating></rdf:Description>\n"),
         "xmp:Rating would stand 2 times"},
        {"the caption stated twice",
         doc("  <rdf:Description " + kDcDecl + "><dc:description/></rdf:Description>\n  <rdf:Description " + kDcDecl +
             "><dc:description/></rdf:Description>\n"),
         "dc:description would stand 2 times"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        // The same values for every case. Each input is refused whatever is patched.
        const auto result = patch_sidecar(text, 5, "Green", "Belle");
        ASSERT_FALSE(result.has_value()) << c.what;
        // Matches with find, not equality, because the malformed case only fixes the start of the
        // reason and the line detail follows "(line ".
        EXPECT_NE(result.error().find(c.reason), std::string::npos) << c.what << ": " << result.error();
        // Comparing with the original also shows that no partial edit, such as an inserted
        // declaration, was left behind.
        EXPECT_EQ(text, c.text) << c.what;
    }
}

// Old text with no real top-level rdf:Description gets a new sidecar instead: empty text, another
// format, or a description only inside a comment. Text that has one is patched. Patching our own
// sidecar gives the same text as creating a new one.
TEST(UpdatedSidecar, PatchesOnlyWhatHoldsATopLevelDescription) {
    const std::string fresh = new_sidecar(5, "Green", "Belle");
    const struct {
        const char* what;
        std::string old;
        std::string expected;
    } cases[] = {
        {"empty: new", "", fresh},
        {"another format: new", "<?xml version=\"1.0\"?>\n<notes>rdf</notes>\n", fresh},
        {"a description only inside a comment: new", "<notes><!-- <rdf:Description/> --></notes>\n", fresh},
        {"ours: patched", new_sidecar(1, "Red", "Avant"), fresh},
    };
    // " Belle " is trimmed, so every result equals fresh, which was built with "Belle".
    for (const auto& c : cases) EXPECT_EQ(updated_sidecar(c.old, 5, "Green", " Belle ").value(), c.expected) << c.what;
    // Text that does hold "<rdf:Description" but cannot be parsed gives no value rather than a
    // fresh sidecar in its place.
    EXPECT_FALSE(updated_sidecar("<rdf:Description", 5, "Green", "").has_value());
}

// Tab, line feed and carriage return stay, while the other control characters below space go. DEL
// and C1 characters stay, as do characters outside the basic plane. Invalid byte sequences go. The
// second input uses the length constructor with 9 so its embedded NUL is kept; without it, the
// literal would end at the first zero byte.
TEST(XmlCharsOnly, DropsWhatXml10CannotHold) {
    const struct {
        std::string in;
        std::string out;
    } cases[] = {
        {"tab\tline\nreturn\r", "tab\tline\nreturn\r"},
        {std::string("a\x00"
                     "b\x01\x08\x0B\x0C\x1F"
                     "c",
                     9),
         "abc"},
        {"del\x7F and C1 \xC2\x85 stay", "del\x7F and C1 \xC2\x85 stay"},
        {"\xEF\xBF\xBE\xEF\xBF\xBF"
         "end \xEF\xBF\xBD",
         "end \xEF\xBF\xBD"},  // U+FFFE, U+FFFF go; U+FFFD stays
        {"bad \xC3\x28 byte \xED\xA0\x80 surrogate", "bad ( byte  surrogate"},
        {"\xF0\x9F\x93\xB7 photo", "\xF0\x9F\x93\xB7 photo"},
    };
    // Streaming c.in prints the raw bytes of the failing input.
    for (const auto& c : cases) EXPECT_EQ(xml_chars_only(c.in), c.out) << c.in;
}

// Label and comment go through the same character filter in both writers. For the comment, the
// filter runs before trimming: otherwise the leading control character would stop the trim and the
// caption would start with a space.
TEST(Sidecars, ControlCharactersInCommentOrLabelNeverReachTheFile) {
    const std::string comment = "\x02 Belle\x0B photo \xEF\xBF\xBF";
    const std::string label =
        "Gr\x01"
        "een";
    // After filtering, "Gr\x01een" becomes exactly "Green", so the two sidecars must match byte
    // for byte.
    EXPECT_EQ(new_sidecar(5, label, comment), new_sidecar(5, "Green", "Belle photo"));
    // caption_text gives the filtered, trimmed caption that the writers put into the file.
    EXPECT_EQ(caption_text(comment), "Belle photo");
    // Only characters XML cannot hold: no caption at all.
    EXPECT_EQ(new_sidecar(std::nullopt, std::nullopt, "\x01\x02"), new_sidecar(std::nullopt, std::nullopt, ""));

    // The patch path filters the same way, so it ends at the same text as creating a new sidecar
    // with clean values.
    std::string text = new_sidecar(1, "Red", "Avant");
    patch(text, 5, label, comment);
    EXPECT_EQ(text, new_sidecar(5, "Green", "Belle photo"));
}

}  // namespace
}  // namespace mf::xmp
