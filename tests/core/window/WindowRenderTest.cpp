#include "tests/core/window/FrameTestSupport.h"

namespace TS50::test {
namespace {

// Remembers the viewport and clip rectangle its Draw saw.
class Viewer : public TWindow {
public:
    void Draw() override {
        TRenderer* renderer = TRenderer::PeekInstance();
        viewport = renderer->GetViewport();
        clip = renderer->GetClipRect();
        ++draws;
    }
    TRect viewport, clip;
    int draws = 0;
};

// A 640 x 480 frame over the recording device, with the root screen installed and the draw cache
// unsized.
class WindowRenderTest : public FrameTest {
protected:
    WindowRenderTest() { sizedCache = false; }

    int FillDraws() {
        int draws = 0;
        // A fill of the whole screen is a clear of its colour.
        for (const TGfxCall& call : DrawFrame())
            if (call.op.rfind("Draw", 0) == 0 || (call.op == "Clear" && call.args[0] == Gfx::CLEAR_TARGET))
                ++draws;
        return draws;
    }
};

TEST_F(WindowRenderTest, EachWindowDrawsInItsOwnViewportClippedByItsAncestors) {
    EXPECT_EQ(screen->GetClientRect(), TRect(0, 0, 640, 480));
    auto* panel = new Viewer();
    screen->AddChild(panel, false);
    panel->MoveTo(600, 400);
    panel->SetSize(100, 100);
    auto* inner = new Viewer();
    panel->AddChild(inner, false);
    inner->MoveTo(10, 10);
    inner->SetSize(20, 20);
    auto* outside = new Viewer();
    panel->AddChild(outside, false);
    outside->MoveTo(50, 90);
    outside->SetSize(20, 20);

    ASSERT_TRUE(manager->Draw());
    EXPECT_EQ(panel->viewport, TRect(600, 400, 700, 500));
    EXPECT_EQ(panel->clip, TRect(600, 400, 640, 480));
    EXPECT_EQ(inner->viewport, TRect(610, 410, 630, 430));
    EXPECT_EQ(inner->clip, TRect(610, 410, 630, 430));
    // Wholly outside the clip rectangle: not drawn at all.
    EXPECT_EQ(outside->draws, 0);
    // Everything pushed was popped again.
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 640, 480));
    EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 640, 480));
}

TEST_F(WindowRenderTest, AScreenWithFillOffPaintsOnlyWhileItIsOnTop) {
    screen->SetBackgroundColor(TColor(10, 20, 30, 255));
    EXPECT_EQ(FillDraws(), 1);
    manager->PushModal(new TModalWindow());
    EXPECT_EQ(FillDraws(), 1);

    screen->SetFill(false);
    EXPECT_EQ(FillDraws(), 0);
    manager->PopModal();
    EXPECT_EQ(FillDraws(), 1);
    screen->SetNoFill(true);
    EXPECT_EQ(FillDraws(), 0);
}

} // namespace
} // namespace TS50::test
