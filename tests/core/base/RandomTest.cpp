/*
 * Checks the Mersenne Twister against known output sequences, for seeding by a single value and by
 * an array. It also fixes the sequence of an unseeded generator and the ranges of the derived
 * integer and floating-point draws. Every draw advances the state, so generators agree only while
 * they make the same draws in the same order.
 */
#include <gtest/gtest.h>

#include "core/base/TMersenneTwister.h"

using namespace TS50;

TEST(MersenneTwister, MatchesTheReferenceSequences) {
    TMersenneTwister byValue;
    byValue.Seed(5489);
    EXPECT_EQ(byValue.Next(), 3499211612u);
    EXPECT_EQ(byValue.Next(), 581869302u);
    // Two outputs are already taken and the loop discards 9997 more, so the next one is number
    // 10000.
    for (int i = 2; i < 9999; ++i)
        byValue.Next();                     // across many regenerations of the state
    EXPECT_EQ(byValue.Next(), 4123659995u); // the 10000th output

    const uint32_t key[] = {0x123, 0x234, 0x345, 0x456};
    TMersenneTwister byArray;
    byArray.SeedByArray(key, 4);
    EXPECT_EQ(byArray.Next(), 1067595299u);
    EXPECT_EQ(byArray.Next(), 955945823u);
    EXPECT_EQ(byArray.Next(), 477289528u);
}

TEST(MersenneTwister, UnseededGeneratorsAgree) {
    TMersenneTwister a, b;
    for (int i = 0; i < 1000; ++i)
        ASSERT_EQ(a.Next(), b.Next());
    // An unseeded generator starts as if seeded with this key, so its sequence is the same on
    // every run.
    const uint32_t key[] = {0xd4c4cf4b, 0x3e2019a7, 0xe6489797, 0x5746fcb5};
    TMersenneTwister keyed;
    keyed.SeedByArray(key, 4);
    TMersenneTwister fresh;
    EXPECT_EQ(keyed.Next(), fresh.Next());
}

TEST(MersenneTwister, DerivedValuesStayInRange) {
    TMersenneTwister g;
    g.Seed(42);
    TMersenneTwister twin;
    twin.Seed(42);
    // One real takes two draws: the first supplies the upper 27 bits and the second the lower 26.
    // Dividing by 2^53 keeps the result below 1.
    const uint32_t a = twin.Next() >> 5, b = twin.Next() >> 6;
    EXPECT_DOUBLE_EQ(g.RandomReal53(), (a * 67108864.0 + b) / 9007199254740992.0);

    bool seen[7] = {};
    for (int i = 0; i < 2000; ++i) {
        const int die = g.RandomRange(1, 6);
        ASSERT_GE(die, 1);
        ASSERT_LE(die, 6);
        // The range assertions above must come first, since die is used as an index here; slot 0
        // stays unused.
        seen[die] = true;
        EXPECT_EQ(g.RandomRange(9, 9), 9);
        const float f = g.RandomFloat();
        ASSERT_GE(f, 0.0f);
        ASSERT_LE(f, 1.0f);
        // The span of this range is 2^32 - 1, which does not fit in an int.
        const int wide = g.RandomRange(INT_MIN, INT_MAX);
        (void)wide; // must not overflow (checked by the sanitizers)
    }
    for (int v = 1; v <= 6; ++v)
        EXPECT_TRUE(seen[v]) << v;
}
