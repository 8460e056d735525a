// The game's XML data files: includes merged in order, link nodes replaced by the blocks they
// name, cycles of either kind refused with a log line, load errors described, and the value
// readers with their defaults.
#include "game/framework/KTinyXmlAux.h"

#include "tests/support/TAssetFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

using namespace TS50;

namespace {

class XmlDataFileTest : public ::testing::Test {
protected:
    // The names of the root's child elements, each followed by its "v" attribute when it has one.
    static std::vector<std::string> Children(const TiXmlElement* element) {
        std::vector<std::string> names;
        for (const TiXmlElement* child = element ? element->FirstChildElement() : nullptr; child;
             child = child->NextSiblingElement()) {
            const char* v = child->Attribute("v");
            names.push_back(std::string(child->Value()) + (v ? std::string("=") + v : ""));
        }
        return names;
    }

    std::shared_ptr<KTinyXmlAux::sDocumentData> Load(const std::string& text) {
        assets.Write("main.xml", text);
        assets.Index();
        return XmlExpandIncludes("", "main.xml", nullptr, true);
    }

    support::TAssetFolder assets{"xml"};
    support::TTraceLogCapture log{assets / "log"};
};

using Names = std::vector<std::string>;

TEST_F(XmlDataFileTest, IncludesAppendTheirElementsNestedIncludesFirst) {
    assets.Write("parts/a.xml", "<version><includes><i>parts/c</i></includes><x v='a'/></version>");
    assets.Write("parts/b.xml", "<version><x v='b'/></version>");
    assets.Write("parts/c.xml", "<version><x v='c'/></version>");
    auto data = Load("<version><x v='main1'/><includes><one>parts/a</one><two>parts/b</two></includes>"
                     "<x v='main2'/></version>");
    str message;
    EXPECT_FALSE(XmlGetLoadError(*data, message)) << message.CStr();
    EXPECT_EQ(Children(data->root), (Names{"x=main1", "x=main2", "x=c", "x=a", "x=b"}));
    ASSERT_EQ(data->included.size(), 2u);
    EXPECT_EQ(data->included[0]->included.size(), 1u) << "the nested include is kept alive by its includer";
}

TEST_F(XmlDataFileTest, AMissingIncludeStopsTheMergeAndIsDescribed) {
    assets.Write("a.xml", "<version><x v='a'/></version>");
    assets.Write("c.xml", "<version><x v='c'/></version>");
    auto data = Load("<version><includes><i>a</i><i>b</i><i>c</i></includes><x v='main'/>"
                     "<linkNode id='x'/></version>");
    str message;
    ASSERT_TRUE(XmlGetLoadError(*data, message));
    EXPECT_STREQ(message.CStr(), "Failed to open file on b.xml");
    // c is never loaded, the includes element stays, and link nodes are left alone.
    EXPECT_EQ(Children(data->root), (Names{"includes", "x=main", "linkNode", "x=a"}));
}

TEST_F(XmlDataFileTest, IncludeCyclesAreRefusedWithALogLine) {
    // main includes a, a includes b and itself, b includes main: each file is merged once.
    assets.Write("a.xml", "<version><includes><i>b</i><i>a</i></includes><x v='a'/></version>");
    assets.Write("b.xml", "<version><includes><i>main</i></includes><x v='b'/></version>");
    auto data = Load("<version><includes><i>a</i></includes><x v='main'/></version>");
    str message;
    EXPECT_FALSE(XmlGetLoadError(*data, message)) << message.CStr();
    EXPECT_EQ(Children(data->root), (Names{"x=main", "x=b", "x=a"}));
    EXPECT_EQ(log.Count("already being loaded; include refused"), 2u) << log.Text();

    // The same file included twice side by side is no cycle.
    assets.Write("twice.xml", "<version><includes><i>b2</i><i>b2</i></includes></version>");
    assets.Write("b2.xml", "<version><x v='b2'/></version>");
    assets.Index();
    auto twice = XmlExpandIncludes("", "twice.xml", nullptr, true);
    EXPECT_EQ(Children(twice->root), (Names{"x=b2", "x=b2"}));
}

TEST_F(XmlDataFileTest, WhatOneDocumentMergesFromItsIncludesIsBounded) {
    // i<n> holds n entries naming the file given.
    const auto includes = [](int n, const std::string& file) {
        std::string text = "<version><includes>";
        for (int i = 0; i < n; ++i)
            text += "<i>" + file + "</i>";
        return text + "</includes><x v='" + file + "'/></version>";
    };
    std::string big = "<version>";
    for (size_t i = 0; i < KTinyXmlAux::kMaxIncludedNodes / 3; ++i)
        big += "<y/>";
    assets.Write("big.xml", big + "</version>");
    assets.Write("leaf.xml", "<version><x v='leaf'/></version>");
    // Three files of twenty includes each would load 8,420 files and merge 8,000 copies of leaf.
    assets.Write("n1.xml", includes(20, "n2"));
    assets.Write("n2.xml", includes(20, "leaf"));
    const int most = static_cast<int>(KTinyXmlAux::kMaxIncludedFiles);
    const struct {
        const char* name;
        std::string main;
        bool refused;
        size_t merged; // elements merged into the root, the root's own x included
    } cases[] = {
        {"as many includes as allowed", includes(most, "leaf"), false, size_t(most) + 1},
        {"one include more", includes(most + 1, "leaf"), true, size_t(most) + 2},
        {"nested includes multiplying", includes(20, "n1"), true, 0},
        {"nodes past the bound", includes(3, "big"), true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logged = log.Count("from its includes;");
        auto data = Load(c.main);
        str message;
        EXPECT_EQ(XmlGetLoadError(*data, message), c.refused) << message.CStr();
        EXPECT_EQ(log.Count("from its includes;") - logged, c.refused ? 1u : 0u) << log.Text();
        if (c.merged) EXPECT_EQ(Children(data->root).size(), c.merged);
        if (c.refused) {
            EXPECT_NE(std::string(message.CStr()).find("Error on "), std::string::npos) << message.CStr();
            EXPECT_LE(data->includedFiles, KTinyXmlAux::kMaxIncludedFiles + 1);
            EXPECT_LE(data->includedNodes,
                      KTinyXmlAux::kMaxIncludedNodes + KTinyXmlAux::kMaxIncludedNodes / 3 + 2);
        }
    }
}

TEST_F(XmlDataFileTest, LinkNodesAreReplacedByTheChildrenOfTheirBlock) {
    auto data = Load("<version>"
                     "<level><linkNode id='common'/><x v='own'/></level>"
                     "<keep><linkNode id='empty'/></keep>"
                     "<common><x v='c1'/><!-- note --><inner><linkNode id='shared'/></inner></common>"
                     "<shared><x v='s'/></shared>"
                     "<empty/>"
                     "</version>");
    const TiXmlElement* level = data->root->FirstChildElement("level");
    // The copies go to the end of the link's parent; the link node is gone; a link inside a copied
    // block is resolved too.
    EXPECT_EQ(Children(level), (Names{"x=own", "x=c1", "inner"}));
    EXPECT_EQ(Children(level->FirstChildElement("inner")), (Names{"x=s"}));
    EXPECT_NE(level->FirstChild()->NextSibling()->NextSibling()->ToComment(), nullptr)
        << "comments are copied";
    // A block without children copies nothing, so its link node stays.
    EXPECT_EQ(Children(data->root->FirstChildElement("keep")), (Names{"linkNode"}));
}

TEST_F(XmlDataFileTest, LinkCyclesAreRefusedWithALogLine) {
    // self: a block linking to itself. a and b: blocks linking to each other. The level links to
    // a block whose copy links back through another block, which never sits inside its target.
    auto data = Load("<version>"
                     "<level><linkNode id='a'/></level>"
                     "<self><x v='self'/><linkNode id='self'/></self>"
                     "<a><x v='a'/><linkNode id='b'/></a>"
                     "<b><x v='b'/><linkNode id='a'/></b>"
                     "</version>");
    EXPECT_EQ(Children(data->root->FirstChildElement("self")), (Names{"x=self", "linkNode"}));
    EXPECT_EQ(Children(data->root->FirstChildElement("a")), (Names{"x=a", "x=b", "linkNode"}));
    EXPECT_EQ(Children(data->root->FirstChildElement("level")), (Names{"x=a", "x=b", "linkNode"}));
    EXPECT_GE(log.Count("would copy itself without end; refused"), 3u) << log.Text();
}

TEST_F(XmlDataFileTest, LinksThatFanOutStopAtTheCopyLimit) {
    // Six levels of ten links each would copy a million elements.
    std::string text = "<version><top><linkNode id='l0'/></top>";
    for (int level = 0; level < 6; ++level) {
        text += "<l" + std::to_string(level) + ">";
        for (int i = 0; i < 10; ++i)
            text += level < 5 ? "<linkNode id='l" + std::to_string(level + 1) + "'/>" : "<x/>";
        text += "</l" + std::to_string(level) + ">";
    }
    auto data = Load(text + "</version>");
    EXPECT_EQ(log.Count("the rest is refused"), 1u) << log.Text();
    ASSERT_NE(data->root->FirstChildElement("top"), nullptr);
}

TEST_F(XmlDataFileTest, LinksWhoseCopiesWouldNestTooDeepAreRefusedWithALogLine) {
    // top links to a, a chain of 300 elements whose last links to b, a chain ending in x. The file
    // nests within the limit; a copy of b at the end of the copy of a in top (version, top and a's
    // 300 levels above it) puts x 512 levels deep when b's chain is 209 long, one too deep at 210.
    const auto chain = [](int length, const std::string& last) {
        std::string text;
        for (int i = 0; i < length; ++i)
            text += "<n>";
        text += last;
        for (int i = 0; i < length; ++i)
            text += "</n>";
        return text;
    };
    const auto deepest = [](const TiXmlNode* node, const auto& self) -> int {
        int level = 0;
        for (const TiXmlElement* child = node->FirstChildElement(); child;
             child = child->NextSiblingElement())
            level = std::max(level, 1 + self(child, self));
        return level;
    };
    for (const int length : {209, 210}) {
        SCOPED_TRACE(length);
        const size_t refusals = log.Count("would nest elements deeper than 512 levels; refused");
        auto data = Load("<version><top><linkNode id='a'/></top><a>" + chain(300, "<linkNode id='b'/>") +
                         "</a><b>" + chain(length, "<x/>") + "</b></version>");
        const TiXmlElement* top = data->root->FirstChildElement("top");
        const bool copied = length == 209;
        EXPECT_EQ(deepest(&data->document, deepest), copied ? 512 : 303) << "a refused link node stays";
        EXPECT_NE(top->FirstChildElement("n"), nullptr) << "a is copied either way";
        EXPECT_EQ(log.Count("would nest elements deeper than 512 levels; refused"),
                  refusals + (copied ? 0 : 2))
            << log.Text();
    }
}

TEST_F(XmlDataFileTest, ValueReadersFallBackToTheirDefaults) {
    TiXmlDocument document;
    document.Parse(
        "<e a='text' empty=''><count>12abc</count><none/><word>hello</word><nested><x/></nested></e>");
    const TiXmlElement* e = document.RootElement();
    struct Case {
        const char* child;
        int expected;
    } ints[] = {{"count", 12}, {"none", -2}, {"missing", -1}, {"nested", -2}, {"word", 0}};
    for (const Case& c : ints)
        EXPECT_EQ(XmlGetChildInt(e, c.child, -1, -2), c.expected) << c.child;

    EXPECT_STREQ(XmlGetChildText(e, "word", "d").CStr(), "hello");
    EXPECT_STREQ(XmlGetChildText(e, "none", "d").CStr(), "");
    EXPECT_STREQ(XmlGetChildText(e, "missing", "d").CStr(), "d");
    EXPECT_STREQ(XmlGetAttributeStr(e, "a", "d").CStr(), "text");
    EXPECT_STREQ(XmlGetAttributeStr(e, "empty", "d").CStr(), "d");
    EXPECT_STREQ(XmlGetAttributeStr(e, "missing", "d").CStr(), "d");
}

} // namespace
