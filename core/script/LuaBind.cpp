#include "core/script/LuaBind.h"

namespace TS50 {

str LuaToStr(lua_State* L, int index) {
    // Only strings and numbers have a text; a string is taken up to its first zero byte.
    const char* text = lua_tolstring(L, index, nullptr);
    return str(text ? text : "");
}

} // namespace TS50
