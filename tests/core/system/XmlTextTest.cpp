// The XML text every reader hands to the XML reader: the shape probe, which must count what the
// reader descends into, and the attributes it gives an element, in the encoding the reader reads
// in; and the parse that refuses a text nested deeper than the limit (the reader descends by
// recursion), or with an element of more attributes than the limit (the reader checks each against
// every earlier one), before the reader sees it.
#include "core/system/XmlText.h"
#include "tests/core/system/HostileXml.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <tinyxml.h>

namespace TS50 {
namespace {

// The deepest element level of what the XML reader made.
int TreeDepth(const TiXmlNode* node) {
    int deepest = 0;
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
        deepest = std::max(deepest, 1 + TreeDepth(child));
    return deepest;
}

// The most attributes of one element of what the XML reader made.
int MostAttributes(const TiXmlNode* node) {
    int most = 0;
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        int attributes = 0;
        for (const TiXmlAttribute* a = child->FirstAttribute(); a; a = a->Next())
            ++attributes;
        most = std::max({most, attributes, MostAttributes(child)});
    }
    return most;
}

std::string Nested(int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i)
        text += "<n>";
    for (int i = 0; i < depth; ++i)
        text += "</n>";
    return text;
}

// Three levels in UTF-8; read byte by byte, the lead byte no longer carries the reader over the
// quote, so <a .../> is empty and the text after it ends the document.
#define TS_UTF8_DEEPER "<a b=\"\xE0\"/>\"><c><d/></c></a>"

TEST(XmlNesting, TheProbeCountsWhatTheReaderDescendsIntoInEitherEncoding) {
    const struct {
        const char* text;
        int utf8, detect;
    } cases[] = {
        {"<a><b><c/></b></a>", 3, 3},
        {"<a><!-- <b><c><d> --><b/></a>", 2, 2},
        {"<a><![CDATA[<b><c>]]><b/></a>", 2, 2},
        {"<a x='/>'><b/></a>", 2, 2},
        {"<a x=1><b/></a>", 2, 2},
        // The declaration reads its version as a quoted attribute, '>' and all.
        {"<?xml version='1.0?>'?><a><b/></a>", 2, 2},
        // A character reference runs to the next ';': what lies between is stepped over.
        {"<a>&#x<b>x;<c><d/></c></a>", 3, 3},
        {"<a b=\"&#x\"/><z x;\"><c><d/></c></a>", 3, 3},
        // A UTF-8 lead byte carries the reader over the quote and the "/" behind it, or over a '<'.
        {TS_UTF8_DEEPER, 3, 1},
        {"<a>\xE0<b>\xE0<c/></b></a>", 1, 3},
        {"<a><b></a><c><d><e/></d></c>", 2, 2},
        {"<a></a ><b><c/></b>", 2, 2},
        // An element cut off at its name is still one the reader went into.
        {"<a><b", 2, 2},
        {"x<a><b/></a>", 0, 0},
        {"</x><a><b/></a>", 2, 2},
        {"<a>\xF0", 1, 1},
        // A byte-order mark at the start makes the text UTF-8; in UTF-8 one may stand before a name.
        {"\xEF\xBB\xBF<a><b/></a>", 2, 2},
        {"<\xEF\xBB\xBF"
         "a></a><b><c/></b>",
         2, 1},
        // Told nothing, the reader reads UTF-8 once the first declaration at the top names it, or
        // names no encoding (the name ends at its first zero, references read byte by byte).
        {"<?xml version='1.0' encoding='ISO-8859-1'?>" TS_UTF8_DEEPER, 3, 1},
        {"<?xml version='1.0' encoding='utf-8'?>" TS_UTF8_DEEPER, 3, 3},
        {"<?xml encoding=UTF8x?>" TS_UTF8_DEEPER, 3, 3},
        {"<?xml encoding='&#85;TF-8'?>" TS_UTF8_DEEPER, 3, 3},
        {"<?xml encoding='&#0;latin1'?>" TS_UTF8_DEEPER, 3, 3},
        {"<r/><?xml?>" TS_UTF8_DEEPER, 3, 3},
        {"<?xml encoding='latin1'?><?xml?>" TS_UTF8_DEEPER, 3, 1},
        {"<r><?xml?>" TS_UTF8_DEEPER "</r>", 4, 3},
    };
#undef TS_UTF8_DEEPER
    for (const auto& c : cases) {
        const std::string text = SafeXmlText(c.text, std::strlen(c.text));
        for (const XmlEncoding encoding : {XmlEncoding::kUtf8, XmlEncoding::kDetect}) {
            const bool utf8 = encoding == XmlEncoding::kUtf8;
            const int expected = utf8 ? c.utf8 : c.detect;
            TiXmlDocument document;
            document.Parse(text.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
            EXPECT_EQ(TreeDepth(&document), expected) << c.text << (utf8 ? " in UTF-8" : "");
            EXPECT_EQ(XmlNestingDepth(text.c_str(), 100, encoding), expected)
                << c.text << (utf8 ? " in UTF-8" : "");
        }
    }
    std::string deep;
    for (int i = 0; i < 100000; ++i)
        deep += "<node>";
    for (const XmlEncoding encoding : {XmlEncoding::kUtf8, XmlEncoding::kDetect})
        EXPECT_EQ(XmlNestingDepth(deep.c_str(), kXmlMaxNesting, encoding), kXmlMaxNesting + 1);
}

TEST(XmlNesting, TextsNestedDeeperThanTheLimitAreRefusedUnreadWithALogLine) {
    support::TTestFolder folder;
    support::TTraceLogCapture log(folder.Path());
    const std::string refused = "XML: deep.xml refused: its elements nest deeper than 512 levels";
    std::string unclosed;
    for (int i = 0; i < 200000; ++i)
        unclosed += "<a>";
    // Nested deep only when read byte by byte: in UTF-8 each lead byte carries the reader over a '<'.
    std::string latin1 = "<?xml version='1.0' encoding='ISO-8859-1'?>";
    for (int i = 0; i < 600; ++i)
        latin1 += "<a>\xE0";
    const struct {
        std::string text;
        XmlEncoding encoding;
        XmlRead read;
        int depth;
    } cases[] = {
        {Nested(kXmlMaxNesting), XmlEncoding::kDetect, XmlRead::kParsed, kXmlMaxNesting},
        {Nested(kXmlMaxNesting), XmlEncoding::kUtf8, XmlRead::kParsed, kXmlMaxNesting},
        {Nested(kXmlMaxNesting + 1), XmlEncoding::kDetect, XmlRead::kTooDeep, 0},
        {Nested(kXmlMaxNesting + 1), XmlEncoding::kUtf8, XmlRead::kTooDeep, 0},
        {unclosed, XmlEncoding::kDetect, XmlRead::kTooDeep, 0},
        {latin1, XmlEncoding::kDetect, XmlRead::kTooDeep, 0},
        {latin1, XmlEncoding::kUtf8, XmlRead::kMalformed, 1},
        {"<a><b/></a>", XmlEncoding::kDetect, XmlRead::kParsed, 2},
        {"<a><b></a>", XmlEncoding::kDetect, XmlRead::kMalformed, 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text.substr(0, 60));
        const size_t before = log.Count(refused);
        TiXmlDocument document;
        EXPECT_EQ(ReadXmlText(document, c.text.data(), c.text.size(), "deep.xml", c.encoding), c.read);
        EXPECT_EQ(TreeDepth(&document), c.depth);
        EXPECT_EQ(document.Error(), c.read != XmlRead::kParsed);
        const bool tooDeep = c.read == XmlRead::kTooDeep;
        EXPECT_EQ(log.Count(refused), before + (tooDeep ? 1 : 0)) << log.Text();
        if (tooDeep) {
            EXPECT_EQ(document.FirstChild(), nullptr);
        }
    }
    TiXmlDocument document;
    EXPECT_FALSE(ParseXmlText(document, unclosed.data(), unclosed.size(), "deep.xml"));
    EXPECT_TRUE(ParseXmlText(document, "<a/>", 4, "deep.xml"));
}

TEST(XmlNesting, TheProbeCountsTheAttributesTheReaderGivesAnElement) {
    const struct {
        const char* text;
        int utf8, detect;
    } cases[] = {
        {"<a x='1' y=\"2\"><b p='1' q='2' r='3'/></a>", 3, 3},
        {"<a x=1 y=2/>", 2, 2},
        // The declaration's pairs, comments, text and CDATA sections hold no attributes.
        {"<?xml version='1.0' encoding='utf-8' standalone='yes'?><a/>", 0, 0},
        {"<a><!-- <b x='1' y='2'/> --><![CDATA[<c x='1' y='2'/>]]>x='1' y='2'</a>", 0, 0},
        // A quote inside the other kind of quote; '>' and '/' inside a value.
        {"<a x=\"'\" y='\"' z='/>'/>", 3, 3},
        // In UTF-8 a lead byte carries the reader over the quote and the '>' behind it, so that the
        // value ends at the next quote and two more attributes follow; read byte by byte the tag
        // ends at that '>'.
        {"<a x=\"\xE0\">\" y=\"1\" z=\"2\"/></a>", 3, 1},
    };
    for (const auto& c : cases) {
        const std::string text = SafeXmlText(c.text, std::strlen(c.text));
        for (const XmlEncoding encoding : {XmlEncoding::kUtf8, XmlEncoding::kDetect}) {
            const bool utf8 = encoding == XmlEncoding::kUtf8;
            TiXmlDocument document;
            document.Parse(text.c_str(), nullptr, utf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
            EXPECT_EQ(MostAttributes(&document), utf8 ? c.utf8 : c.detect)
                << c.text << (utf8 ? " in UTF-8" : "");
            EXPECT_EQ(ProbeXmlShape(text.c_str(), 100, 100, encoding).attributes, utf8 ? c.utf8 : c.detect)
                << c.text << (utf8 ? " in UTF-8" : "");
        }
    }
    // Counting stops past the limit.
    const std::string many = hostile::ElementWithAttributes(40000);
    const XmlShape shape = ProbeXmlShape(many.c_str(), kXmlMaxNesting, kXmlMaxAttributes, XmlEncoding::kUtf8);
    EXPECT_EQ(shape.attributes, kXmlMaxAttributes + 1);
    EXPECT_EQ(shape.depth, 1);
}

TEST(XmlNesting, TextsWithAnElementOfTooManyAttributesAreRefusedUnreadWithALogLine) {
    support::TTestFolder folder;
    support::TTraceLogCapture log(folder.Path());
    const std::string refused = "XML: many.xml refused: an element has more than 256 attributes";
    using hostile::ElementWithAttributes;
    const std::string atLimit = ElementWithAttributes(kXmlMaxAttributes);
    const struct {
        const char* name;
        std::string text;
        XmlRead read;
        int most; // the most attributes of an element read
    } cases[] = {
        {"as many as allowed", "<r>" + atLimit + atLimit + "</r>", XmlRead::kParsed, kXmlMaxAttributes},
        {"one more", ElementWithAttributes(kXmlMaxAttributes + 1), XmlRead::kTooManyAttributes, 0},
        {"one more, deep inside",
         "<r><s>" + atLimit + ElementWithAttributes(kXmlMaxAttributes + 1, "f", true) + "</f></s></r>",
         XmlRead::kTooManyAttributes, 0},
        {"forty thousand", ElementWithAttributes(40000), XmlRead::kTooManyAttributes, 0},
        {"in a comment", "<r><!-- " + ElementWithAttributes(40000) + " --></r>", XmlRead::kParsed, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        for (const XmlEncoding encoding : {XmlEncoding::kUtf8, XmlEncoding::kDetect}) {
            const size_t before = log.Count(refused);
            TiXmlDocument document;
            EXPECT_EQ(ReadXmlText(document, c.text.data(), c.text.size(), "many.xml", encoding), c.read);
            EXPECT_EQ(document.Error(), c.read != XmlRead::kParsed);
            EXPECT_EQ(MostAttributes(&document), c.most);
            const bool tooMany = c.read == XmlRead::kTooManyAttributes;
            EXPECT_EQ(log.Count(refused), before + (tooMany ? 1 : 0)) << log.Text();
            if (tooMany) EXPECT_EQ(document.FirstChild(), nullptr);
        }
    }
}

} // namespace
} // namespace TS50
