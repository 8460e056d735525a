#pragma once

#include <cstdint>

namespace TS50 {

// The Blowfish block cipher, 16 rounds. A 64-bit block is two 32-bit words, left word first;
// callers read and write them big-endian.
class TBlowfish {
public:
    static constexpr int kRounds = 16;

    // Starts from the standard initial tables (the fractional hexadecimal digits of pi) and
    // runs the key schedule. An empty key leaves the tables as they start.
    TBlowfish(const std::uint8_t* key, int keyLength);

    void Encipher(std::uint32_t& left, std::uint32_t& right) const;
    void Decipher(std::uint32_t& left, std::uint32_t& right) const;

    // Works on 8 bytes in place, reading and writing the two words big-endian.
    void EncipherBlock(std::uint8_t* block) const;
    void DecipherBlock(std::uint8_t* block) const;

private:
    std::uint32_t F(std::uint32_t x) const;

    std::uint32_t m_p[kRounds + 2];
    std::uint32_t m_s[4][256];
};

} // namespace TS50
