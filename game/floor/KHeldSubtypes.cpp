/*
 * Stores one subtype per hand in a shared array and checks the hand before indexing it.
 */
#include "game/floor/KHeldSubtypes.h"

#include <array>
#include <cstddef>

namespace TS50 {

namespace {
std::array<int, KHeldSubtypes::kHands> gHeld{KHeldSubtypes::kNeverHeld, KHeldSubtypes::kNeverHeld};

bool ValidHand(int hand) {
    return hand >= 0 && hand < KHeldSubtypes::kHands;
}
} // namespace

int KHeldSubtypes::Get(int hand) {
    return ValidHand(hand) ? gHeld[static_cast<size_t>(hand)] : kNeverHeld;
}

void KHeldSubtypes::Set(int hand, int subtype) {
    if (ValidHand(hand)) gHeld[static_cast<size_t>(hand)] = subtype;
}

// Compares raw entries, so kNeverHeld matches an unused hand and kGivenAway one that gave its item
// away.
bool KHeldSubtypes::Either(int subtype) {
    return gHeld[0] == subtype || gHeld[1] == subtype;
}

} // namespace TS50
