#pragma once

#include "core/base/str.h"

namespace TS50 {

// The decimal number at the start of a text (0 when there is none, or no text).
float ParseFloat(const char* text);
// The engine string of a text (empty for no text).
str MakeStr(const char* text);

} // namespace TS50
