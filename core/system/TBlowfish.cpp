/*
 * Implements the Blowfish block cipher on 64-bit blocks. The constructor mixes the key into the
 * tables, then replaces them with the cipher's own output; afterwards they are only read, so the
 * const methods can share one object. The block forms convert 8 bytes to two words, run Encipher
 * or Decipher, and write the words back.
 */
#include "core/system/TBlowfish.h"

#include <cstring>
#include <iterator>
#include <utility>

namespace TS50 {

namespace {

constexpr int kTableWords = TBlowfish::kRounds + 2 + 4 * 256;

// The fraction of pi, 32 bits at a time, made at build time (tools/pidigits).
constexpr std::uint32_t kInitialTables[] = {
#include "core/system/BlowfishTables.inc"
};
// The constructor copies 18 words and then 4 * 256 from this array, 1042 in all; a shorter one
// would be read past its end.
static_assert(std::size(kInitialTables) == kTableWords,
              "tools/pidigits makes as many words as the tables hold");

std::uint32_t ReadBigEndian(const std::uint8_t* p) {
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

void WriteBigEndian(std::uint8_t* p, std::uint32_t v) {
    p[0] = static_cast<std::uint8_t>(v >> 24);
    p[1] = static_cast<std::uint8_t>(v >> 16);
    p[2] = static_cast<std::uint8_t>(v >> 8);
    p[3] = static_cast<std::uint8_t>(v);
}

} // namespace

TBlowfish::TBlowfish(const std::uint8_t* key, int keyLength) {
    std::memcpy(m_p, kInitialTables, sizeof(m_p));
    std::memcpy(m_s, kInitialTables + kRounds + 2, sizeof(m_s));

    // Without a key the mixing is skipped, which also avoids a modulo by zero, but the schedule
    // below still runs.
    if (key && keyLength > 0) {
        int k = 0;
        for (auto& word : m_p) {
            std::uint32_t data = 0;
            for (int i = 0; i < 4; ++i) {
                data = (data << 8) | key[k];
                // The key repeats until 18 words, or 72 bytes, are filled: a 9-byte key goes round
                // 8 times. Bytes past the 72nd have no effect.
                k = (k + 1) % keyLength;
            }
            word ^= data;
        }
    }

    // The pair carries over from one call to the next, and each call uses the tables as replaced
    // so far, so the order of these loops is part of the result.
    std::uint32_t left = 0, right = 0;
    for (int i = 0; i < kRounds + 2; i += 2) {
        Encipher(left, right);
        m_p[i] = left;
        m_p[i + 1] = right;
    }
    for (auto& box : m_s) {
        for (int i = 0; i < 256; i += 2) {
            Encipher(left, right);
            box[i] = left;
            box[i + 1] = right;
        }
    }
}

std::uint32_t TBlowfish::F(std::uint32_t x) const {
    return ((m_s[0][x >> 24] + m_s[1][(x >> 16) & 0xff]) ^ m_s[2][(x >> 8) & 0xff]) + m_s[3][x & 0xff];
}

void TBlowfish::Encipher(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left, r = right;
    for (int i = 0; i < kRounds; ++i) {
        l ^= m_p[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[kRounds];
    l ^= m_p[kRounds + 1];
    left = l;
    right = r;
}

// The same rounds with the m_p words taken from last to first undo Encipher; F itself is never
// inverted.
void TBlowfish::Decipher(std::uint32_t& left, std::uint32_t& right) const {
    std::uint32_t l = left, r = right;
    for (int i = kRounds + 1; i > 1; --i) {
        l ^= m_p[i];
        r ^= F(l);
        std::swap(l, r);
    }
    std::swap(l, r);
    r ^= m_p[1];
    l ^= m_p[0];
    left = l;
    right = r;
}

void TBlowfish::EncipherBlock(std::uint8_t* block) const {
    std::uint32_t left = ReadBigEndian(block), right = ReadBigEndian(block + 4);
    Encipher(left, right);
    WriteBigEndian(block, left);
    WriteBigEndian(block + 4, right);
}

void TBlowfish::DecipherBlock(std::uint8_t* block) const {
    std::uint32_t left = ReadBigEndian(block), right = ReadBigEndian(block + 4);
    Decipher(left, right);
    WriteBigEndian(block, left);
    WriteBigEndian(block + 4, right);
}

} // namespace TS50
