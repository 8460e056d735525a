#pragma once

#include "tests/support/FramePng.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <functional>

namespace TS50::support {

// A frame against the stored frame at `stored` (a PNG below tests/data): equal in every pixel, up to
// the renderer's rounding, but those `ignored` says may differ (they move on their own). With
// TS_UPDATE_FRAMES=1 the stored frame is rewritten from this one instead.
::testing::AssertionResult MatchesStoredFrame(const FramePng& frame, const std::filesystem::path& stored,
                                              const std::function<bool(int x, int y)>& ignored = nullptr);

} // namespace TS50::support
