/*
 * Checks where a window style looks for a value and how it converts what it finds. The fixture
 * builds a creation table and a three-level chain of default styles in Lua, then reads both
 * through one style object. Some tests replace the global default style between reads, and
 * teardown checks that the reads left the Lua stack level.
 */
#include "tests/core/script/ScriptTestSupport.h"

#include "core/script/TLuaFunction.h"
#include "core/script/TLuaTable.h"
#include "core/window/TWindowStyle.h"

#include <memory>
#include <string>
#include <vector>

namespace TS50::test {
namespace {

class TWindowStyleTest : public ScriptTest {
protected:
    void SetUp() override {
        ScriptTest::SetUp();
        ASSERT_EQ(script.DoLuaString(R"lua(
grandparent = { font = 'serif', size = 9, shade = { 0.1, 0.2 } }
parent = { parent = grandparent, size = 12 }
gCurrentDefaultStyle = { parent = parent, sound = 'click' }
creation = { size = 0, hidden = false, answer = 'yes', count = 2, colour = 'red', onclick = print,
             parent = { only = 'never read' } }
)lua"),
                  0);
        table.reset(script.GetGlobalTable("creation"));
        ASSERT_NE(table, nullptr);
        style = std::make_unique<TWindowStyle>(*table);
        // The baseline is taken once the table and style exist, so whatever they keep on the stack
        // is not counted as a leak.
        top = lua_gettop(script.GetLuaState());
    }
    void TearDown() override {
        // Compared while the table and style are still alive, as they were when the baseline was
        // taken.
        EXPECT_EQ(lua_gettop(script.GetLuaState()), top);
        style.reset();
        table.reset();
        ScriptTest::TearDown();
    }

    // A result of "default" means the key was not found anywhere in the search.
    std::string String(const char* key) { return style->GetString(str(key), str("default")).CStr(); }

    TScript script;
    std::unique_ptr<TLuaTable> table;
    std::unique_ptr<TWindowStyle> style;
    int top = 0;
};

TEST_F(TWindowStyleTest, LookupOrder) {
    // The creation table wins, even with 0 or false.
    EXPECT_EQ(style->GetNumber(str("size"), 5), 0);
    EXPECT_TRUE(style->GetBool(str("hidden"), true) == false);
    // Then the default style, its parent and grandparent.
    EXPECT_EQ(String("sound"), "click");
    // Only the grandparent has a font, so this takes two parent steps from the default style.
    EXPECT_EQ(String("font"), "serif");
    // The creation table's own parent is never followed.
    EXPECT_EQ(String("only"), "default");
    EXPECT_EQ(String("missing"), "default");
    EXPECT_EQ(style->GetInt(str("missing"), -3), -3);
}

TEST_F(TWindowStyleTest, DefaultStyleIsReadAfreshAndMayBeAbsent) {
    // The style object was built before this assignment, so the new font shows only if each lookup
    // fetches the global again.
    script.DoLuaString("gCurrentDefaultStyle = { font = 'mono' }");
    EXPECT_EQ(String("font"), "mono");
    script.DoLuaString("gCurrentDefaultStyle = 'not a table'");
    EXPECT_EQ(String("font"), "default");
    EXPECT_EQ(String("answer"), "yes");
}

TEST_F(TWindowStyleTest, CircularStyleChainEndsTheSearch) {
    // The table is its own parent and has no font, so a search without a check for cycles would
    // never end.
    script.DoLuaString("local a = {} a.parent = a gCurrentDefaultStyle = a");
    EXPECT_EQ(String("font"), "default");
}

TEST_F(TWindowStyleTest, ConversionsOfFoundValues) {
    EXPECT_EQ(style->GetInt(str("count"), 0), 2);
    EXPECT_EQ(String("count"), "2");
    // The key exists, so the fallback 7 is not used: a string that is no number converts to 0.
    EXPECT_EQ(style->GetNumber(str("answer"), 7), 0);
    EXPECT_EQ(String("onclick"), "");
    EXPECT_TRUE(style->GetBool(str("count"), false));

    // Strings and other types read as booleans give false, with a log line.
    EXPECT_FALSE(style->GetBool(str("answer"), true));
    EXPECT_FALSE(style->GetBool(str("onclick"), true));
    std::string log = ReadLog();
    EXPECT_NE(log.find("PopBool used on lua string yes"), std::string::npos) << log;
    // Type 6 is LUA_TFUNCTION, the type of onclick's value, print.
    EXPECT_NE(log.find("PopBool used on a type that isn't a number, a boolean, or nil. (type: 6)"),
              std::string::npos)
        << log;
}

TEST_F(TWindowStyleTest, Colours) {
    const float def[4] = {0.5f, 0.5f, 0.5f, 0.5f};
    float out[4];
    style->GetColor(str("shade"), out, def);
    // The table has two entries, so the last two components become 0 and not the default's 0.5.
    EXPECT_EQ(std::vector<float>(out, out + 4), (std::vector<float>{0.1f, 0.2f, 0, 0}));
    // A value that is not a table, and a missing key, give the default.
    for (const char* key : {"colour", "count", "missing"}) {
        style->GetColor(str(key), out, def);
        EXPECT_EQ(std::vector<float>(out, out + 4), std::vector<float>(def, def + 4)) << key;
    }
}

TEST_F(TWindowStyleTest, TablesAndFunctions) {
    std::unique_ptr<TLuaTable> shade(style->GetTable(str("shade")));
    ASSERT_NE(shade, nullptr);
    // Lua counts from 1, so index 2 is the second entry.
    EXPECT_EQ(shade->GetNumberAt(2, 0), 0.2);
    std::unique_ptr<TLuaFunction> onclick(style->GetFunction(str("onclick")));
    EXPECT_NE(onclick, nullptr);
    EXPECT_EQ(style->GetTable(str("missing")), nullptr);
    EXPECT_EQ(style->GetFunction(str("missing")), nullptr);
}

} // namespace
} // namespace TS50::test
