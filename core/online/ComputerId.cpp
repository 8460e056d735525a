/*
 * Folds eight bytes into printable text by pairing each byte with its right-hand neighbour in a
 * ring.
 */
#include "core/online/ComputerId.h"

#include <string>

namespace TS50 {

str ComputerIdFromBytes(const uint8_t (&bytes)[8]) {
    uint8_t b[8];
    for (int i = 0; i < 8; ++i)
        b[i] = bytes[i];
    b[6] = b[3];
    b[7] = b[4];
    std::string id;
    for (int i = 0; i < 8; ++i) {
        // Neighbours 0x12 and 0x34 give x = 0x26, so for i = 0 "FC".
        const int x = b[(i + 1) % 8] ^ b[i];
        id += static_cast<char>((x & 31) + 64);
        id += static_cast<char>((x >> 5) + i + 66);
    }
    return str(id.c_str());
}

} // namespace TS50
