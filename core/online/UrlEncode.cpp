/*
 * Escapes text for a URL byte by byte, collecting the result in a std::string and handing it to
 * str with an explicit length.
 */
#include "core/online/UrlEncode.h"

#include <cstring>
#include <string>

namespace TS50 {

str UrlEncode(const str& text) {
    static const char kReserved[] = " \"#$%&+,/:;<=>?@[\\]^`{|}";
    static const char kHex[] = "0123456789ABCDEF";
    const char* bytes = text.CStr();
    const int length = text.ByteLength();
    std::string out;
    out.reserve(static_cast<size_t>(length));
    for (int i = 0; i < length; ++i) {
        // Taken as unsigned so that the shift below gives an index from 0 to 15: a slash, 0x2F,
        // becomes "%2F". The test for 0 is needed because strchr also matches the terminator of
        // its string.
        const auto c = static_cast<unsigned char>(bytes[i]);
        // Bytes of a UTF-8 sequence are 0x80 and above: never reserved.
        if (c != 0 && c < 0x80 && std::strchr(kReserved, c)) {
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return str(out.data(), static_cast<int>(out.size()));
}

} // namespace TS50
