// Rectangles filled through the renderer on the OpenGL device (headless: SDL's offscreen driver): each
// fill covers exactly the pixels of its rectangle inside the viewport and the clip rectangle, in its
// colour, and leaves every other pixel as it was.
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "tests/support/TGlCaptureRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <optional>

using namespace TS50;

namespace {

constexpr int kWidth = 160;
constexpr int kHeight = 120;
constexpr uint32_t kBackground = 0xFF203040u;

struct FillCase {
    const char* name;
    TRect viewport;
    std::optional<TRect> clip;
    TRect rect; // relative to the viewport, as FillRect takes it
    bool alphaWrite;
    TRect covered; // the screen's pixels the fill covers
};

TEST(FillCaptureTest, AFillCoversExactlyItsRectangleInsideTheViewportAndTheClip) {
    const TRect screen(0, 0, kWidth, kHeight);
    const FillCase cases[] = {
        {"the whole screen", screen, {}, screen, true, screen},
        {"an inner rectangle", screen, {}, TRect(10, 20, 51, 27), true, TRect(10, 20, 51, 27)},
        {"one pixel", screen, {}, TRect(7, 9, 8, 10), true, TRect(7, 9, 8, 10)},
        {"moved by the viewport and cut by it",
         TRect(40, 30, 120, 100),
         {},
         TRect(-20, 10, 60, 300),
         true,
         TRect(40, 40, 100, 100)},
        {"cut by the clip rectangle", screen, TRect(30, 40, 91, 71), TRect(0, 0, 200, 200), true,
         TRect(30, 40, 91, 71)},
        {"without alpha writes", screen, {}, TRect(5, 6, 25, 16), false, TRect(5, 6, 25, 16)},
    };
    support::TGlCaptureRig capture;
    ASSERT_TRUE(capture.Start("fill test", kWidth, kHeight));
    TRenderer& renderer = capture.Renderer();
    for (const FillCase& c : cases) {
        SCOPED_TRACE(c.name);
        const support::FramePng frame = capture.Capture(kBackground, [&] {
            // The 2D plane begun again inside the viewport, as a window's drawing does.
            renderer.End2d();
            renderer.PushViewport(c.viewport);
            if (c.clip) renderer.PushClipRect(*c.clip);
            ASSERT_TRUE(renderer.Begin2d());
            renderer.GetImpl().SetAlphaWrite(c.alphaWrite);
            renderer.FillRect(c.rect, TVec4(1.0f, 0.5f, 0.0f, 0.25f));
            renderer.End2d();
            if (c.clip) renderer.PopClipRect();
            renderer.PopViewport();
            ASSERT_TRUE(renderer.Begin2d());
        });
        ASSERT_EQ(frame.pixels.size(), static_cast<size_t>(kWidth * kHeight));
        int wrong = 0;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const bool inside =
                    x >= c.covered.left && x < c.covered.right && y >= c.covered.top && y < c.covered.bottom;
                // The fill replaces the colour; its alpha is opaque where alpha is written.
                const uint32_t expected = inside ? 0xFFFF7F00u : kBackground;
                const uint32_t shown = frame.pixels[static_cast<size_t>(y) * kWidth + x];
                if (shown != expected && wrong++ == 0)
                    ADD_FAILURE() << "first wrong pixel at " << x << ", " << y << ": " << std::hex << shown;
            }
        EXPECT_EQ(wrong, 0);
    }
}

} // namespace
