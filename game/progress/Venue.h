#pragma once

#include <cstdint>

namespace TS50 {

// The campaign's venues in the order they are played, by the number their folders
// ("elements/venues/venue<number>"), texts ("venuename<number>"), music, level globals, progress
// keys and the script global "gCurrentVenue" hold.
enum eVenue : int {
    kVelvetParlour = 1,
    kFountainCourt = 2,
    kHallOfColumns = 3,
    kSapphireSalon = 4,
    // The king's palace hall, where the king keeps the shop with the player.
    kPalaceHall = 5,
};

// The campaign's shape: the venues one after the other, twelve levels to each.
constexpr int kLevelsPerVenue = 12;
constexpr int kVenueCount = kPalaceHall;
constexpr int kLastLevel = kLevelsPerVenue * kVenueCount;
// The town opens after every third level.
constexpr int kLevelsBetweenTowns = 3;

// The venue a level belongs to. The division truncates toward zero, so level 0 is venue 1 as well;
// it runs in 64 bits, so that the lowest level does not overflow.
constexpr int VenueOfLevel(int level) {
    return static_cast<int>((static_cast<int64_t>(level) - 1) / kLevelsPerVenue + 1);
}

// A venue's first level.
constexpr int FirstLevelOfVenue(int venue) {
    return kLevelsPerVenue * (venue - 1) + 1;
}

// Whether the level is its venue's first, which starts without money and without the shop.
constexpr bool OpensVenue(int level) {
    return level % kLevelsPerVenue == 1;
}

} // namespace TS50
