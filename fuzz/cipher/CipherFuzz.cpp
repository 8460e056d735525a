// The cipher's text form (and its binary form) deciphered from arbitrary bytes. The first byte
// chooses the key length; the key is taken from the start of the rest.
#include "core/system/TCipher.h"
#include "fuzz/support/FuzzCost.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const size_t keyLength = std::min<size_t>(data[0] % 40, size - 1);
    const std::string key(reinterpret_cast<const char*>(data + 1), keyLength);
    const uint8_t* body = data + 1 + keyLength;
    const size_t bodySize = size - 1 - keyLength;
    TCipher cipher(str(key.c_str(), int(key.size())));

    const std::string text(reinterpret_cast<const char*>(body), bodySize);
    (void)cipher.DecryptString(str(text.c_str(), int(text.size())));
    std::vector<uint8_t> out(bodySize + 16);
    (void)cipher.Decrypt(body, int(bodySize), out.data(), int(out.size()), true);
    (void)cipher.Decrypt(body, int(bodySize), out.data(), int(out.size()), false);
    // Too small an output must be refused, never overrun.
    (void)cipher.Decrypt(body, int(bodySize), out.data(), int(bodySize / 3), true);
    (void)cipher.Decrypt(body, int(bodySize), out.data(), int(bodySize / 2), false);
    return 0;
}
