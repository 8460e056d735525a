// Texts embedded in Lua code as literals read back byte for byte, whatever they hold.
#include "core/script/LuaStringLiteral.h"

#include "core/script/TScript.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;

TEST(LuaStringLiteralTest, EveryTextReadsBackUnchanged) {
    TScript script;
    // The break before the 9 keeps C++ from reading \x029 as one hex escape. Lua has a similar
    // trap: if byte 2 were written as the short decimal escape \2, the digit after it would make
    // it \29, a different byte.
    const std::string cases[] = {
        "",
        "plain",
        "it's",
        "back\\slash at the end\\",
        "'); os.exit(1); --",
        "]] [[ \" quotes",
        "line\nbreak\r\n and \t tab",
        "\x01\x1f\x7f then 1 digit: \x02"
        "9",
        "gr\xc3\xbc\xc3\x9f"
        " \xe2\x82\xac",
    };
    for (const std::string& text : cases) {
        const str literal = LuaStringLiteral(str(text.data(), static_cast<int>(text.size())));
        ASSERT_EQ(script.DoLuaString("gResult = " + literal), 0) << literal.CStr();
        lua_State* L = script.GetLuaState();
        lua_getglobal(L, "gResult");
        size_t length = 0;
        const char* bytes = lua_tolstring(L, -1, &length);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(std::string(bytes, length), text) << literal.CStr();
        lua_pop(L, 1);
    }
    // Pins the spelling itself: single quotes outside, with the quote, backslash and newline each
    // written as a two-character escape.
    EXPECT_STREQ(LuaStringLiteral("a'b\\c\n").CStr(), "'a\\'b\\\\c\\n'");
}
