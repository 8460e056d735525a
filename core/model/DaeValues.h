#pragma once

#include "core/base/TMat4.h"
#include "core/base/str.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace TS50 {

// The values written in the text of COLLADA elements: numbers and names separated by any white
// space (spaces, tabs and line breaks alike; runs of it are one separator). Numbers read in the C
// locale whatever the process's locale is, as C's atof and atoi read them: the longest number at the
// start of each value, 0 when it has none; integers beyond 32 bits are held at the nearest limit.
// Nothing is read past the end of a text; a null text holds no values.

// At most count numbers, each times scale; fewer when the text runs out first.
std::vector<float> ParseFloatList(const char* text, size_t count, float scale);
// Every integer of the text.
std::vector<int32_t> ParseIntList(const char* text);
// count names (whole runs of non-white-space characters, however long) into names; false, with the
// names the text held, when it runs out first.
bool ParseNameList(const char* text, size_t count, std::vector<str>& names);
// The first number of a text, as ParseFloatList and ParseIntList read it; 0 without one.
// ReadNumber answers whether the text starts with a number at all.
bool ReadNumber(const char* text, double& value);
float ParseFloatValue(const char* text);
int32_t ParseIntValue(const char* text);
// 16 numbers filling the matrix row by row (the first four are row 0), stored as read; the
// elements in column 3 of rows 0 to 2 (a translation in COLLADA's column-vector convention) are
// multiplied by scale. A text of fewer numbers leaves the identity's elements after the last one and
// answers false through complete.
TMat4 ParseMatrix(const char* text, float scale, bool* complete = nullptr);
// The number of components a parameter type has (the type name compared without regard to case);
// 1 for a name it does not know.
int ComponentCount(const str& typeName);

} // namespace TS50
