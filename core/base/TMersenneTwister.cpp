/*
 * Generates a reproducible sequence of 32-bit words and derives real and ranged values from it.
 * Seeding fills the state and marks it as used up, so the first draw runs Twist; after that Next
 * hands out one word at a time and twists again once all have been read. The derived methods
 * consume different numbers of draws, so the order and kind of calls determine the later values.
 */
#include "core/base/TMersenneTwister.h"

#include <algorithm>

namespace TS50 {

namespace {
constexpr int kN = TMersenneTwister::kStateWords;
constexpr int kM = 397;
constexpr uint32_t kMatrixA = 0x9908b0dfu;
constexpr uint32_t kUpperMask = 0x80000000u;
constexpr uint32_t kLowerMask = 0x7fffffffu;
} // namespace

TMersenneTwister::TMersenneTwister() {
    static const uint32_t kDefaultKey[4] = {0xd4c4cf4bu, 0x3e2019a7u, 0xe6489797u, 0x5746fcb5u};
    SeedByArray(kDefaultKey, 4);
}

void TMersenneTwister::Seed(uint32_t seed) {
    m_state[0] = seed;
    for (int i = 1; i < kN; ++i)
        m_state[i] = 1812433253u * (m_state[i - 1] ^ (m_state[i - 1] >> 30)) + static_cast<uint32_t>(i);
    m_index = kN;
}

void TMersenneTwister::SeedByArray(const uint32_t* key, int length) {
    Seed(19650218u);
    if (!key || length <= 0) return; // no key to mix in: the base seed stands
    int i = 1, j = 0;
    // Runs long enough to touch the whole state and the whole key: a key of 4 words is repeated
    // 156 times over 624 steps.
    for (int k = std::max(kN, length); k > 0; --k) {
        m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1664525u)) + key[j] +
                     static_cast<uint32_t>(j);
        ++i;
        ++j;
        if (i >= kN) {
            // The next step reads the word before index 1, so the last word is carried into slot 0
            // when the index wraps.
            m_state[0] = m_state[kN - 1];
            i = 1;
        }
        if (j >= length) j = 0;
    }
    for (int k = kN - 1; k > 0; --k) {
        m_state[i] = (m_state[i] ^ ((m_state[i - 1] ^ (m_state[i - 1] >> 30)) * 1566083941u)) -
                     static_cast<uint32_t>(i);
        ++i;
        if (i >= kN) {
            m_state[0] = m_state[kN - 1];
            i = 1;
        }
    }
    // A set top bit guarantees a state that is not all zero, from which the generator could never
    // leave zero.
    m_state[0] = 0x80000000u;
    m_index = kN;
}

void TMersenneTwister::Twist() {
    for (int k = 0; k < kN; ++k) {
        // The update works in place and its order matters: from k = 227 on, the word kM ahead
        // wraps to slots already renewed in this pass.
        const uint32_t y = (m_state[k] & kUpperMask) | (m_state[(k + 1) % kN] & kLowerMask);
        m_state[k] = m_state[(k + kM) % kN] ^ (y >> 1) ^ ((y & 1u) ? kMatrixA : 0u);
    }
    m_index = 0;
}

uint32_t TMersenneTwister::Next() {
    if (m_index >= kN) Twist();
    uint32_t y = m_state[m_index++];
    // These shifts and masks alter only the returned word; the stored state stays as Twist left
    // it.
    y ^= y >> 11;
    y ^= (y << 7) & 0x9d2c5680u;
    y ^= (y << 15) & 0xefc60000u;
    y ^= y >> 18;
    return y;
}

double TMersenneTwister::RandomReal53() {
    // The draws give 27 and 26 bits, and 67108864 is 2 to the 26th, so a lands just above b.
    // Separate statements fix which draw comes first.
    const uint32_t a = Next() >> 5;
    const uint32_t b = Next() >> 6;
    return (a * 67108864.0 + b) * (1.0 / 9007199254740992.0);
}

int TMersenneTwister::RandomRange(int lo, int hi) {
    // Widened so that the full int range neither overflows nor leaves [lo, hi].
    const double span = static_cast<double>(hi) - static_cast<double>(lo) + 1.0;
    // For lo = 1 and hi = 6 the span is 6, so a draw of 0.5 gives 1 + 3 = 4. The draw stays below
    // 1, so hi + 1 is not reached.
    return static_cast<int>(static_cast<long long>(lo) + static_cast<long long>(RandomReal53() * span));
}

namespace {
float RandomFloatFromDraw(uint32_t draw) {
    return static_cast<float>(draw * 2.3283063671497593e-10);
}
} // namespace

float TMersenneTwister::RandomFloat() {
    // Advances the sequence by one word, where RandomReal53 and RandomRange take two.
    return RandomFloatFromDraw(Next());
}

} // namespace TS50
