// Sidecar text: the new-sidecar template and the text patches, as exact text.

#include <gtest/gtest.h>

#include "xmp/sidecar.hpp"

namespace mf::xmp {
namespace {

const std::string kHead =
    "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Morrowfell\">\n"
    " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
    "  <rdf:Description rdf:about=\"\"\n"
    "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
    "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"";
const std::string kTail =
    " </rdf:RDF>\n"
    "</x:xmpmeta>\n";

std::string description_lines(const std::string& escaped) {
    return "   <dc:description>\n"
           "    <rdf:Alt>\n"
           "     <rdf:li xml:lang=\"x-default\">" + escaped + "</rdf:li>\n"
           "    </rdf:Alt>\n"
           "   </dc:description>\n"
           "  </rdf:Description>\n";
}

TEST(NamespaceNames, HaveTheirStandardLengths) {
    EXPECT_EQ(kRdfNs.size(), 43u);
    EXPECT_EQ(kXmpNs.size(), 28u);
    EXPECT_EQ(kDcNs.size(), 32u);
}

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
    for (const auto& c : cases) EXPECT_EQ(xml_escape(c.in), c.out) << c.in;
}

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
        {"empty label still written", 1, "", "",
         kHead + "\n    xmp:Rating=\"1\"\n    xmp:Label=\"\"/>\n" + kTail},
        {"label and comment escaped, inner line breaks kept", 5, "Vert \"clair\" & <sombre>",
         "Tom & Jerry <3\nl'autre > \"lui\"",
         kHead + "\n    xmp:Rating=\"5\"\n    xmp:Label=\"Vert &quot;clair&quot; &amp; &lt;sombre&gt;\">\n" +
             description_lines("Tom &amp; Jerry &lt;3\nl'autre &gt; &quot;lui&quot;") + kTail},
    };
    for (const auto& c : cases) EXPECT_EQ(new_sidecar(c.rating, c.label, c.comment), c.text) << c.what;
}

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
        std::string text = new_sidecar(b.rating, b.label, b.comment);
        patch_sidecar(text, 1, "Red & Blue", "  Nouveau \"texte\"  ");
        EXPECT_EQ(text, new_sidecar(1, "Red & Blue", "Nouveau \"texte\"")) << "from " << b.comment;
        // Patching again with the same values changes nothing.
        const std::string once = text;
        patch_sidecar(text, 1, "Red & Blue", "  Nouveau \"texte\"  ");
        EXPECT_EQ(text, once);
    }
}

TEST(PatchSidecar, RemovesNothing) {
    // A blank comment keeps the description; no level keeps rating and label.
    std::string text = new_sidecar(5, "Green", "Gardée");
    patch_sidecar(text, 3, "Yellow", " \n ");
    EXPECT_EQ(text, new_sidecar(3, "Yellow", "Gardée"));
    patch_sidecar(text, std::nullopt, std::nullopt, "Autre");
    EXPECT_EQ(text, new_sidecar(3, "Yellow", "Autre"));
    patch_sidecar(text, std::nullopt, std::nullopt, "");
    EXPECT_EQ(text, new_sidecar(3, "Yellow", "Autre"));
}

TEST(PatchSidecar, LevelIntoADescriptionOnlySidecarGoesAheadOfRdfAbout) {
    std::string text = new_sidecar(std::nullopt, std::nullopt, "Texte");
    patch_sidecar(text, 5, "Green", "");
    EXPECT_EQ(text,
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Morrowfell\">\n"
              " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "  <rdf:Description\n"
              "    xmp:Label=\"Green\"\n"
              "    xmp:Rating=\"5\" rdf:about=\"\"\n"
              "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
              "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n" +
                  description_lines("Texte") + kTail);
}

TEST(PatchSidecar, AttributeFormOnlyTheValueIsReplaced) {
    const std::string before =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\" x:xmptk=\"Adobe XMP Core 7.0\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\"\n"
        "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"\n"
        "    xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\"\n"
        "    xmp:Rating=\"2\"\n"
        "    xmp:Label=\"Purple\"\n"
        "    tiff:Make=\"Canon\"/>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n";
    std::string text = before;
    patch_sidecar(text, 5, "Rouge", "");
    std::string expected = before;
    expected.replace(expected.find("Rating=\"2\""), 10, "Rating=\"5\"");
    expected.replace(expected.find("Label=\"Purple\""), 14, "Label=\"Rouge\"");
    EXPECT_EQ(text, expected);
}

TEST(PatchSidecar, ElementFormOnlyTheTextIsReplaced) {
    const std::string before =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
        "   <xmp:Rating>2</xmp:Rating>\n"
        "   <xmp:Label>Red</xmp:Label>\n"
        "  </rdf:Description>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n";
    std::string text = before;
    patch_sidecar(text, 3, "Jaune", "");
    std::string expected = before;
    expected.replace(expected.find(">2<"), 3, ">3<");
    expected.replace(expected.find(">Red<"), 5, ">Jaune<");
    EXPECT_EQ(text, expected);
}

TEST(PatchSidecar, DescriptionInsertedBeforeTheEndTagOfAnOpenDescription) {
    std::string text =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\">\n"
        "   <xmp:Rating>2</xmp:Rating>\n"
        "  </rdf:Description>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n";
    patch_sidecar(text, std::nullopt, std::nullopt, "Légende");
    EXPECT_EQ(text,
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
              "</x:xmpmeta>\n");
}

TEST(PatchSidecar, SelfClosingDescriptionWithoutNamespacesIsExpanded) {
    std::string text =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"Canon\"/>\n"
        " </rdf:RDF>\n"
        "</x:xmpmeta>\n";
    patch_sidecar(text, 5, "Green", "Belle photo");
    EXPECT_EQ(text,
              "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
              " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
              "  <rdf:Description\n"
              "    xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
              "    xmp:Label=\"Green\"\n"
              "    xmp:Rating=\"5\"\n"
              "    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" rdf:about=\"\" "
              "xmlns:tiff=\"http://ns.adobe.com/tiff/1.0/\" tiff:Make=\"Canon\">\n" +
                  description_lines("Belle photo") + kTail);
}

TEST(PatchSidecar, SeveralLanguageAlternativesBecomeOneDefault) {
    const std::string start =
        "<x:xmpmeta xmlns:x=\"adobe:ns:meta/\">\n"
        " <rdf:RDF xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
        "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\">\n";
    std::string text = start +
                       "   <dc:description>\n"
                       "    <rdf:Alt>\n"
                       "     <rdf:li xml:lang=\"x-default\">Old</rdf:li>\n"
                       "     <rdf:li xml:lang=\"fr-FR\">Ancien</rdf:li>\n"
                       "     <rdf:li xml:lang=\"de-DE\">Alt</rdf:li>\n"
                       "    </rdf:Alt>\n"
                       "   </dc:description>\n"
                       "   <dc:creator>Someone</dc:creator>\n"
                       "  </rdf:Description>\n" +
                       kTail;
    patch_sidecar(text, std::nullopt, std::nullopt, "New");
    EXPECT_EQ(text, start +
                        "   <dc:description>\n"
                        "    <rdf:Alt>\n"
                        "     <rdf:li xml:lang=\"x-default\">New</rdf:li>\n"
                        "    </rdf:Alt>\n"
                        "   </dc:description>\n"
                        "   <dc:creator>Someone</dc:creator>\n"
                        "  </rdf:Description>\n" +
                        kTail);
}

TEST(EnsureNamespace, DeclaresOnlyWhenThePrefixIsUndeclaredAnywhere) {
    const struct {
        const char* what;
        std::string text;
        std::string after;
    } cases[] = {
        {"declared on another element counts", "<a xmlns:xmp=\"u\"><rdf:Description/></a>",
         "<a xmlns:xmp=\"u\"><rdf:Description/></a>"},
        {"a longer prefix does not count", "<rdf:Description xmlns:xmpMM=\"u\"/>",
         "<rdf:Description\n    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\" xmlns:xmpMM=\"u\"/>"},
        {"first description only", "<rdf:Description/><rdf:Description/>",
         "<rdf:Description\n    xmlns:xmp=\"http://ns.adobe.com/xap/1.0/\"/><rdf:Description/>"},
        {"no description: unchanged", "<other/>", "<other/>"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        ensure_namespace(text, "xmp", kXmpNs);
        EXPECT_EQ(text, c.after) << c.what;
    }
}

TEST(SetXmpValue, FallsThroughAttributeElementAndNewAttribute) {
    const struct {
        const char* what;
        std::string text;
        std::string after;
    } cases[] = {
        {"attribute, value escaped", "<rdf:Description xmp:Label=\"old\"/>",
         "<rdf:Description xmp:Label=\"a&amp;b&quot;\"/>"},
        {"first occurrence anywhere", "<rdf:Description/><rdf:Description xmp:Label=\"x\" xmp:Label=\"y\"/>",
         "<rdf:Description/><rdf:Description xmp:Label=\"a&amp;b&quot;\" xmp:Label=\"y\"/>"},
        {"attribute without a closing quote: the element", "<rdf:Description><xmp:Label>o</xmp:Label> xmp:Label=\"",
         "<rdf:Description><xmp:Label>a&amp;b&quot;</xmp:Label> xmp:Label=\""},
        {"end tag before start tag: new attribute", "<rdf:Description></xmp:Label><xmp:Label>",
         "<rdf:Description\n    xmp:Label=\"a&amp;b&quot;\"></xmp:Label><xmp:Label>"},
        {"empty element", "<rdf:Description><xmp:Label></xmp:Label>",
         "<rdf:Description><xmp:Label>a&amp;b&quot;</xmp:Label>"},
        {"nothing to patch: unchanged", "<x:xmpmeta/>", "<x:xmpmeta/>"},
    };
    for (const auto& c : cases) {
        std::string text = c.text;
        set_xmp_value(text, "xmp:Label", "a&b\"");
        EXPECT_EQ(text, c.after) << c.what;
    }
}

TEST(SetDescription, ExpandsOnlyATrulySelfClosingStartTag) {
    // The first "/>" after "<rdf:Description" belongs to a later element: nothing to do.
    std::string text = "<rdf:Description rdf:about=\"\"><xmp:Thing/>";
    set_description(text, "c");
    EXPECT_EQ(text, "<rdf:Description rdf:about=\"\"><xmp:Thing/>");

    text = "<x/>";
    set_description(text, "c");
    EXPECT_EQ(text, "<x/>");

    text = "<rdf:Description a=\"1\"/>";
    set_description(text, "c");
    std::string expanded = "<rdf:Description a=\"1\">\n" + description_lines("c");
    expanded.pop_back();  // the tag's "/>" had no line feed after it
    EXPECT_EQ(text, expanded);
}

}  // namespace
}  // namespace mf::xmp
