#pragma once

namespace TS50 {

// How a texture's pixels are opened: to read and write them, to read them only, or to write them
// only (what was there is not read back first).
enum TLockMode : int { kLockReadWrite = 0, kLockReadOnly = 1, kLockWriteOnly = 2 };

} // namespace TS50
