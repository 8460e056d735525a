/*
 * Builds the literal in one pass over the bytes, escaping those that could end it or change when
 * Lua reads it back.
 */
#include "core/script/LuaStringLiteral.h"

#include <cstdio>
#include <string>

namespace TS50 {

str LuaStringLiteral(const str& text) {
    const char* bytes = text.CStr();
    const int length = text.ByteLength();
    std::string literal;
    literal.reserve(static_cast<size_t>(length) + 2);
    literal.push_back('\'');
    // The loop counts bytes rather than stopping at a terminator, so a zero byte inside the text
    // becomes \000.
    for (int i = 0; i < length; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        switch (c) {
        case '\\':
            literal += "\\\\";
            break;
        case '\'':
            literal += "\\'";
            break;
        case '"':
            literal += "\\\"";
            break;
        case '\n':
            literal += "\\n";
            break;
        case '\r':
            literal += "\\r";
            break;
        default:
            if (c < 0x20 || c == 0x7F) {
                // Always three digits, so that a digit after the escape cannot join it.
                char escape[8];
                // A tab before the digit 1 gives \0091, which reads back as byte 9 and then 1;
                // unpadded, \91 would read as a left bracket.
                std::snprintf(escape, sizeof escape, "\\%03u", static_cast<unsigned>(c));
                literal += escape;
            } else {
                literal.push_back(static_cast<char>(c));
            }
        }
    }
    literal.push_back('\'');
    return str(literal.data(), static_cast<int>(literal.size()));
}

} // namespace TS50
