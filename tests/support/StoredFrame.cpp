/*
 * Compares a rendered frame with a PNG on disk, or overwrites that PNG when the environment asks
 * for it. The update branch returns before any read, so a stored frame that is missing or differs
 * does not matter there.
 */
#include "tests/support/StoredFrame.h"

#include <cstdlib>

namespace TS50::support {

::testing::AssertionResult MatchesStoredFrame(const FramePng& frame, const std::filesystem::path& stored,
                                              const std::function<bool(int x, int y)>& ignored) {
    if (const char* update = std::getenv("TS_UPDATE_FRAMES"); update && *update == '1') {
        std::filesystem::create_directories(stored.parent_path());
        if (!frame.Write(stored.string()))
            return ::testing::AssertionFailure() << "could not rewrite the stored frame " << stored;
        return ::testing::AssertionSuccess() << "stored frame rewritten: " << stored;
    }
    FramePng expected;
    if (!expected.Read(stored.string()))
        return ::testing::AssertionFailure()
               << "no stored frame " << stored << "; run with TS_UPDATE_FRAMES=1";
    // Stored frames are made on one processor and compared on others, where the software renderer
    // rounds some blends a unit or two apart.
    constexpr int kRoundingTolerance = 4;
    const std::string difference = frame.DifferenceFrom(
        expected,
        [&](size_t i) {
            // The index counts pixels row by row: at width 320, index 650 is x 10, y 2. An empty
            // `ignored` tests false before it is called, so no pixel is exempt then.
            return ignored && ignored(static_cast<int>(i % frame.width), static_cast<int>(i / frame.width));
        },
        kRoundingTolerance);
    if (difference.empty()) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << difference << " against " << stored;
}

} // namespace TS50::support
