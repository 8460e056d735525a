// The scripted player's reading of a lesson's note (tests/game/driver/LessonReader): a note it
// cannot follow or that stands still must stop the player at once with a fault, not let a level
// run on to its time limit.
#include <gtest/gtest.h>

#include "tests/game/driver/LessonReader.h"

#include <string>

namespace {

TEST(LessonReaderTest, UnknownWordsAndANoteThatStandsStillAreFaultsNewWordsStartAfresh) {
    struct Case {
        const char* name;
        // The words seen at each time, in order.
        std::vector<std::pair<std::string, uint32_t>> seen;
        bool failed;
    };
    const std::string waiting = "Well done! Customers tell you what they want. Watch her.";
    const std::string ordering = "She is ready to order. Click her to take her order.";
    const Case cases[] = {
        {"known words, in time", {{waiting, 0}, {waiting, LessonReader::kPatience}}, false},
        {"words no move is known for", {{"Juggle three rings.", 0}}, true},
        {"the same words too long", {{waiting, 100}, {waiting, 100 + LessonReader::kPatience + 1}}, true},
        {"new words start the wait afresh",
         {{waiting, 0}, {ordering, LessonReader::kPatience}, {ordering, 2 * LessonReader::kPatience}},
         false},
        {"a note gone and back starts afresh",
         {{waiting, 0}, {"", 10}, {waiting, LessonReader::kPatience + 5}},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        LessonReader reader(false, false, false);
        PlayerEye eye;
        bool watching = true;
        for (const auto& [words, at] : c.seen) {
            if (words.empty())
                reader.Unwatch();
            else
                watching = reader.Watch(words, at, eye);
        }
        EXPECT_EQ(reader.Failed(), c.failed);
        EXPECT_EQ(watching, !c.failed);
    }
}

} // namespace
