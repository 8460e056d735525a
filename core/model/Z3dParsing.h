#pragma once

#include "core/base/str.h"

#include <cstddef>

namespace TsProtoBuf {
class Z3dFile;
}

namespace TS50 {

// The limits a .z3d file is read within: its size, and how deep its messages may nest.
constexpr size_t kZ3dMaxFileBytes = 64u << 20;
constexpr int kZ3dMaxNesting = 64;

// Parses the bytes of a whole .z3d file into file (cleared first): the bytes must be one complete
// Z3dFile message, to the last byte, within the limits above. False, with the reason in why,
// otherwise; file is then not to be used.
bool ParseZ3dFile(const void* data, size_t size, TsProtoBuf::Z3dFile& file, str& why);

} // namespace TS50
