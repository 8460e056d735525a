#pragma once

#include "core/base/str.h"

namespace TS50 {

// The text as a single-quoted Lua string literal that reads back as exactly the same bytes:
// backslashes, quotes and line breaks are escaped, and every other control byte is written as a
// three-digit decimal escape. Lua is called with pushed values (TScript::CallFunction); the one
// text still built from data, the submit dialog's preset chunk that the scripts ask for, embeds
// its values through this function, so that no value can end the literal and become code.
str LuaStringLiteral(const str& text);

} // namespace TS50
