#pragma once

namespace TS50 {

// What the player character's two hands have held, one entry per hand: kNeverHeld for a hand that
// never held anything, the item's subtype (a jewel's number) while it holds one, kGivenAway once it
// gave that item away. Process-wide and kept from one level to the next. The request bubbles read
// it to light up the jewel requests the player can serve. Main thread only.
class KHeldSubtypes {
public:
    static constexpr int kHands = 2;
    static constexpr int kNeverHeld = 0;
    static constexpr int kGivenAway = -1;

    // kNeverHeld for a hand outside 0..1.
    static int Get(int hand);
    // A hand outside 0..1 changes nothing.
    static void Set(int hand, int subtype);
    // Whether either hand's entry equals the subtype.
    static bool Either(int subtype);
};

} // namespace TS50
