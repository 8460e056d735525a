// A credits file read by the credits window: every line, however long or odd, must put exactly one
// line break into each of the three columns, and the window must lay the columns out and scroll.
// The window's style table is made once and handed to every input's window afresh.
#include "core/script/TLuaTable.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowStyle.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/menus/TCredits.h"

#include <lua.hpp>

#include <algorithm>
#include <cstdint>
#include <string>

using namespace TS50;

namespace {

long LineBreaks(const TTextGraphic* column) {
    const std::string text = column->GetText().CStr();
    return std::count(text.begin(), text.end(), '\n');
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    static lua_State* L = luaL_newstate();
    static const int styleRef = [] {
        if (luaL_dostring(L, "return { w = 300, h = 64, fontsize = 16, time = 4000, intropause = 100, "
                             "columnwidth = 120, columngap = 20, file = 'fuzz-credits.txt', "
                             "headercolor = { 1, 0.5, 0, 1 } }") != 0)
            __builtin_trap();
        return luaL_ref(L, LUA_REGISTRYINDEX);
    }();
    FuzzInputFile input("fuzz-credits.txt", data, size);
    // The wrapper takes the value on the top of the stack as its own.
    lua_rawgeti(L, LUA_REGISTRYINDEX, styleRef);
    TLuaTable table(L);
    if (table.GetString("file", str()) != str("fuzz-credits.txt")) __builtin_trap();
    TWindowStyle style(table);
    TCredits credits;
    credits.Init(style);

    const long lines = LineBreaks(credits.GetColumn(TCredits::kLeft));
    if (LineBreaks(credits.GetColumn(TCredits::kRight)) != lines ||
        LineBreaks(credits.GetColumn(TCredits::kCentre)) != lines)
        __builtin_trap();
    for (uint32_t elapsed : {0u, 99u, 2100u, 4099u, 0xFFFFFFFFu}) {
        const float offset = credits.ScrollOffset(elapsed);
        if (!(offset >= 0.0f) || offset > static_cast<float>(credits.GetLoopLength())) __builtin_trap();
    }
    credits.Draw();
    return 0;
}
