// The campaign's shape: which venue a level belongs to, down to the levels no file has, and where
// each venue starts.
#include "game/progress/Venue.h"

#include <gtest/gtest.h>

#include <climits>

using namespace TS50;

namespace {

TEST(VenueTest, ALevelBelongsToItsTwelveAndEachVenueStartsAfterThePrevious) {
    struct Case {
        int level, venue;
        bool opens;
    } const cases[] = {
        {1, kVelvetParlour, true},    {12, kVelvetParlour, false},
        {13, kFountainCourt, true},   {36, kHallOfColumns, false},
        {37, kSapphireSalon, true},   {kLastLevel, kPalaceHall, false},
        {0, kVelvetParlour, false},   {-11, 0, false},             // truncated toward zero
        {INT_MIN, -178956969, false}, {INT_MAX, 178956971, false}, // no overflow at either end
    };
    for (const Case& c : cases) {
        EXPECT_EQ(VenueOfLevel(c.level), c.venue) << c.level;
        EXPECT_EQ(OpensVenue(c.level), c.opens) << c.level;
    }
    EXPECT_EQ(FirstLevelOfVenue(kVelvetParlour), 1);
    for (int venue = kFountainCourt; venue <= kVenueCount; ++venue) {
        EXPECT_EQ(VenueOfLevel(FirstLevelOfVenue(venue)), venue);
        EXPECT_EQ(VenueOfLevel(FirstLevelOfVenue(venue) - 1), venue - 1);
    }
    EXPECT_EQ(kLastLevel, 60);
}

} // namespace
