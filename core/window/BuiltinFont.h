#pragma once

#include <cstddef>
#include <cstdint>

namespace TS50 {

// The ".mvec" image of the built-in face "__DEFAULT". The build makes it from an outline font
// with tools/fontconv and compiles it in.
const uint8_t* GetBuiltinFontImage();
size_t GetBuiltinFontSize();

} // namespace TS50
