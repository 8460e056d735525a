#include "core/system/TBlowfish.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>
#include <vector>

namespace TS50 {

namespace {

constexpr int kTableWords = TBlowfish::kRounds + 2 + 4 * 256;

// Fixed-point number: word 0 is the integer part, the others the fraction, most significant first.
using TFixed = std::vector<std::uint32_t>;

// Every helper skips the leading zero words of its operand (from "first" on): the terms of
// the series shrink, so this halves the work.
std::size_t FirstNonZero(const TFixed& x, std::size_t from) {
    while (from < x.size() && x[from] == 0)
        ++from;
    return from;
}

void DivideInPlace(TFixed& x, std::uint32_t divisor, std::size_t first) {
    std::uint64_t remainder = 0;
    for (std::size_t i = first; i < x.size(); ++i) {
        std::uint64_t current = (remainder << 32) | x[i];
        x[i] = static_cast<std::uint32_t>(current / divisor);
        remainder = current % divisor;
    }
}

void AddInPlace(TFixed& x, const TFixed& y, std::size_t first) {
    std::uint64_t carry = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        if (i < first && !carry) break;
        std::uint64_t sum = std::uint64_t(x[i]) + y[i] + carry;
        x[i] = static_cast<std::uint32_t>(sum);
        carry = sum >> 32;
    }
}

void SubtractInPlace(TFixed& x, const TFixed& y, std::size_t first) {
    std::uint64_t borrow = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        if (i < first && !borrow) break;
        std::uint64_t subtrahend = std::uint64_t(y[i]) + borrow;
        borrow = x[i] < subtrahend;
        x[i] = static_cast<std::uint32_t>(x[i] - subtrahend);
    }
}

void MultiplyInPlace(TFixed& x, std::uint32_t factor) {
    std::uint64_t carry = 0;
    for (std::size_t i = x.size(); i-- > 0;) {
        std::uint64_t product = std::uint64_t(x[i]) * factor + carry;
        x[i] = static_cast<std::uint32_t>(product);
        carry = product >> 32;
    }
}

// arctan(1/x) = 1/x - 1/(3x^3) + 1/(5x^5) - ...
TFixed ArcTanInverse(std::uint32_t x, std::size_t words) {
    TFixed sum(words, 0), power(words, 0), term(words, 0);
    power[0] = 1;
    DivideInPlace(power, x, 0);
    std::size_t first = FirstNonZero(power, 0);
    for (std::uint32_t k = 0; first < words; ++k) {
        std::copy(power.begin() + first, power.end(), term.begin() + first);
        std::fill(term.begin(), term.begin() + first, 0);
        DivideInPlace(term, 2 * k + 1, first);
        if (k % 2)
            SubtractInPlace(sum, term, first);
        else
            AddInPlace(sum, term, first);
        DivideInPlace(power, x * x, first);
        first = FirstNonZero(power, first);
    }
    return sum;
}

// The fraction of pi, 32 bits at a time, by Machin's formula: pi = 16 atan(1/5) - 4 atan(1/239).
std::array<std::uint32_t, kTableWords> ComputeInitialTables() {
    const std::size_t words = 1 + kTableWords + 4; // integer part, table words, guard words
    TFixed pi = ArcTanInverse(5, words);
    MultiplyInPlace(pi, 16);
    TFixed second = ArcTanInverse(239, words);
    MultiplyInPlace(second, 4);
    SubtractInPlace(pi, second, 0);
    std::array<std::uint32_t, kTableWords> table{};
    for (int i = 0; i < kTableWords; ++i)
        table[i] = pi[1 + i];
    return table;
}

const std::array<std::uint32_t, kTableWords>& InitialTables() {
    static const auto tables = ComputeInitialTables();
    return tables;
}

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
    const auto& tables = InitialTables();
    std::memcpy(m_p, tables.data(), sizeof(m_p));
    std::memcpy(m_s, tables.data() + kRounds + 2, sizeof(m_s));

    if (key && keyLength > 0) {
        int k = 0;
        for (auto& word : m_p) {
            std::uint32_t data = 0;
            for (int i = 0; i < 4; ++i) {
                data = (data << 8) | key[k];
                k = (k + 1) % keyLength;
            }
            word ^= data;
        }
    }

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
