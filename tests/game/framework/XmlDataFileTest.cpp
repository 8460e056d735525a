// The game's XML data files: includes merged in order, link nodes replaced by the blocks they
// name, cycles of either kind refused with a log line, documents that would merge too much refused
// whole, load errors described, and the value readers with their defaults.
#include "game/framework/KTinyXmlAux.h"

#include "core/system/XmlText.h"
#include "tests/core/system/HostileXml.h"
#include "tests/game/framework/LinkShapes.h"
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

TEST_F(XmlDataFileTest, DocumentsWhoseIncludesWouldMergeTooMuchAreRefusedWhole) {
    // i<n> holds n entries naming the file given.
    const auto includes = [](size_t n, const std::string& file) {
        return hostile::IncludingDocument(file, n).insert(9, "<x v='" + file + "'/>");
    };
    using KTinyXmlAux::kMaxIncludedFiles;
    using KTinyXmlAux::kMaxMergedBytes;
    // Each include is charged as read and again as copied into the document, an element at least
    // the reader's object for it: big.xml, of 100 kB, is charged three tenths of the bound.
    const size_t bigElements = kMaxMergedBytes * 3 / 10 / (sizeof(TiXmlElement) + 1);
    assets.Write("big.xml", "<version>" + hostile::Repeated("<y/>", bigElements) + "</version>");
    // Longer than the bound, though its reading would hold next to nothing: refused unread.
    assets.Write("huge.xml", "<version>" + std::string(kMaxMergedBytes, ' ') + "</version>");
    assets.Write("leaf.xml", "<version><x v='leaf'/></version>");
    // Three files of twenty includes each would load 8,420 files and merge 8,000 copies of leaf.
    assets.Write("n1.xml", includes(20, "n2"));
    assets.Write("n2.xml", includes(20, "leaf"));
    const std::string tooManyFiles = "XML: main.xml refused: its includes would load more than 64 files";
    const std::string tooManyBytes =
        "XML: main.xml refused: with its includes and link nodes it would hold more than 16777216 bytes";
    const struct {
        const char* name;
        std::string main;
        std::string refusal; // the log line, empty when the document loads
        size_t merged;       // elements merged into the root, the root's own x included
    } cases[] = {
        {"as many includes as allowed", includes(kMaxIncludedFiles, "leaf"), "", kMaxIncludedFiles + 1},
        {"one include more", includes(kMaxIncludedFiles + 1, "leaf"), tooManyFiles, 0},
        {"nested includes multiplying", includes(20, "n1"), tooManyFiles, 0},
        {"a large file included once", includes(1, "big"), "", bigElements + 1},
        {"a large file included twice", includes(2, "big"), tooManyBytes, 0},
        {"a file longer than the bound", includes(1, "huge"), tooManyBytes, 0},
        {"a large file included twice, once by an include", includes(1, "big").insert(31, "<i>n3</i>"),
         tooManyBytes, 0},
    };
    assets.Write("n3.xml", includes(1, "big"));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logged = c.refusal.empty() ? 0 : log.Count(c.refusal);
        auto data = Load(c.main);
        str message;
        const bool refused = !c.refusal.empty();
        EXPECT_EQ(XmlGetLoadError(*data, message), refused) << message.CStr();
        EXPECT_EQ(Children(data->root).size(), c.merged);
        EXPECT_LE(data->merged.files, kMaxIncludedFiles + 1);
        if (!refused) continue;
        EXPECT_EQ(log.Count(c.refusal), logged + 1) << log.Text();
        // Nothing of it is kept: it reads as a file that did not parse.
        EXPECT_STREQ(message.CStr(), "Error on main.xml");
        EXPECT_EQ(data->root, nullptr);
        EXPECT_EQ(data->document.FirstChild(), nullptr);
        EXPECT_TRUE(data->included.empty());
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

TEST_F(XmlDataFileTest, DocumentsWhoseLinksWouldCopyTooMuchAreRefusedWhole) {
    using hostile::ElementWithAttributes;
    using hostile::ElementWithLongAttribute;
    using KTinyXmlAux::kMaxMergedBytes;
    // Copies that reach the byte bound within the budget of work: the file itself is long enough
    // (padded) or its block is.
    const std::string pad = "<pad a='" + std::string(128 << 10, 'p') + "'/>";
    const auto padded = [&](std::string text) { return text.insert(9, pad); };
    const size_t fullCopies = hostile::CopiesInBytes(kXmlMaxAttributes, kMaxMergedBytes * 8 / 10);
    const std::string tooManyBytes =
        "XML: main.xml refused: with its includes and link nodes it would hold more than 16777216 bytes";
    const std::string tooMuchWork = "XML: main.xml refused: reading it would take more than";
    const struct {
        const char* name;
        std::string text;
        std::string refusal; // the log line, empty when the document loads
        size_t copies;       // what "top" holds when it loads
    } cases[] = {
        {"a million empty elements", hostile::LinkFanDocument("<x/>", 10, 6), tooMuchWork, 0},
        {"a long attribute, nine tenths of the bound",
         hostile::LinkRowDocument(ElementWithLongAttribute(kMaxMergedBytes / 60 * 9 / 10), 60), "", 60},
        {"a long attribute, eleven tenths of the bound",
         hostile::LinkRowDocument(ElementWithLongAttribute(kMaxMergedBytes / 60 * 11 / 10), 60), tooManyBytes,
         0},
        {"as many attributes as allowed, eight tenths of the bound",
         padded(hostile::LinkRowDocument(ElementWithAttributes(kXmlMaxAttributes), fullCopies)), "",
         fullCopies},
        {"as many attributes as allowed, unpadded: too much work for its size",
         hostile::LinkRowDocument(ElementWithAttributes(kXmlMaxAttributes), fullCopies), tooMuchWork, 0},
        {"a thousand attributes ten thousand times",
         hostile::LinkFanDocument(ElementWithAttributes(1000), 10, 4),
         "XML: main.xml refused: an element has more than 256 attributes", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logged = c.refusal.empty() ? 0 : log.Count(c.refusal);
        auto data = Load(c.text);
        str message;
        const bool refused = !c.refusal.empty();
        EXPECT_EQ(XmlGetLoadError(*data, message), refused) << message.CStr();
        if (refused) {
            EXPECT_EQ(log.Count(c.refusal), logged + 1) << log.Text();
            EXPECT_EQ(data->root, nullptr);
            EXPECT_EQ(data->document.FirstChild(), nullptr);
        } else {
            ASSERT_NE(data->root, nullptr);
            EXPECT_EQ(Children(data->root->FirstChildElement("top")).size(), c.copies);
            EXPECT_LE(data->merged.bytes, kMaxMergedBytes);
        }
    }
}

TEST_F(XmlDataFileTest, ADocumentsWorkIsHeldToABudgetForItsBytes) {
    // Shapes whose cost lies around the copies: blocks copied inside copies of each other, a map of
    // tens of thousands of tables, link nodes looking among 70,000 children of the root for an id
    // none has, link nodes each refused for nesting too deep. Each is read in steps that grow with
    // its bytes (a chain of copies inside copies once took twice the steps for each block more, and
    // each missing link node a look at every child of the root), or refused whole past its budget.
    const std::string tooMuchWork = "XML: main.xml refused: reading it would take more than";
    const struct {
        const char* name;
        std::string text;
        bool loads;
        size_t steps;        // at most, when it loads
        size_t refusedLinks; // logged one by one, the rest counted
    } cases[] = {
        {"24 blocks, each copied inside the copy of the one before", hostile::LinkChainDocument(24), true,
         300000, 0},
        {"blocks copied inside each other deeper than a file may nest", hostile::LinkChainDocument(600),
         false, 0, 0},
        {"a chain of 2,000 blocks that are link nodes only", hostile::LinkListDocument(2000), false, 0, 0},
        {"64,000 tables", hostile::TableFanMap(80, 10), false, 0, 0},
        {"800 missing link nodes among 70,000 children", hostile::MissingLinksDocument(2000, 35, 800), false,
         0, 0},
        {"800 missing link nodes among 2,000 children", hostile::MissingLinksDocument(2000, 1, 800), true,
         1600000, 0},
        {"3,400 link nodes refused for nesting", hostile::DeepTargetLinksDocument(4000, 510, 3400), true,
         2500000, 3400},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const size_t logged = log.Count(tooMuchWork);
        const size_t counted = log.Count("more link nodes in main.xml refused");
        const size_t nesting = log.Count("would nest elements deeper than 512 levels; refused");
        auto data = Load(c.text);
        str message;
        EXPECT_EQ(XmlGetLoadError(*data, message), !c.loads) << message.CStr();
        EXPECT_EQ(log.Count(tooMuchWork), logged + (c.loads ? 0 : 1)) << log.Text();
        if (!c.loads) {
            EXPECT_EQ(data->root, nullptr);
            continue;
        }
        EXPECT_LE(data->merged.work, c.steps);
        if (c.refusedLinks == 0) continue;
        const size_t logged1by1 = KTinyXmlAux::kLoggedRefusals;
        EXPECT_EQ(log.Count("would nest elements deeper than 512 levels; refused"), nesting + logged1by1);
        EXPECT_EQ(
            log.Count(std::to_string(c.refusedLinks - logged1by1) + " more link nodes in main.xml refused"),
            1u);
        EXPECT_EQ(log.Count("more link nodes in main.xml refused"), counted + 1);
    }

    // What is copied is as before: the innermost block, 24 levels down.
    auto data = Load(hostile::LinkChainDocument(24));
    const TiXmlElement* at = data->root->FirstChildElement("top");
    for (int level = 0; level < 24 && at; ++level)
        at = at->FirstChildElement("a");
    ASSERT_NE(at, nullptr);
    EXPECT_NE(at->FirstChildElement("z"), nullptr);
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
