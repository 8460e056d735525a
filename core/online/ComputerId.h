#pragma once

#include "core/base/str.h"

#include <cstdint>

namespace TS50 {

// The computer's identifier in the usage metrics: 16 characters made from 8 bytes (the first
// network adapter's hardware address, padded with zeros, or random bytes when there is none).
// Bytes 6 and 7 are replaced by bytes 3 and 4; then for each i the neighbours' XOR x =
// b[(i + 1) % 8] ^ b[i] gives the characters (x & 31) + 64 and (x >> 5) + i + 66.
str ComputerIdFromBytes(const uint8_t (&bytes)[8]);

} // namespace TS50
