/*
 * Checks the order in which the renderer's blocks may be opened and closed, and what each leaves
 * behind. BeginDraw or BeginRenderTarget opens the outer block and takes the renderer's mutex;
 * Begin2d or Begin3d opens one mode inside it. A call out of place has to be refused without
 * disturbing the block that is open. The tests judge this by return values, by messages in the
 * log, which grows over a whole test, and by the calls the recording device received.
 */
#include "tests/support/RendererTest.h"

#include "core/render/TDrawScope.h"
#include "core/render/TEffect.h"

#include <functional>

using namespace TS50;
using namespace TS50::support;

namespace {

class RendererScopeTest : public RendererTest {
protected:
    // The SetTransform calls recorded since the last ClearCalls, as transform kinds.
    std::vector<int64_t> Transforms() const {
        std::vector<int64_t> kinds;
        for (const TGfxCall& call : device->Calls())
            if (call.op == "SetTransform") kinds.push_back(call.args[0]);
        return kinds;
    }
    static bool IsIdentity(const TGfxCall& call) {
        // The diagonal of a 4 by 4 matrix sits at 0, 5, 10 and 15, the multiples of 5, whichever
        // way the matrix is stored.
        for (int i = 0; i < 16; ++i)
            if (call.floats[i] != (i % 5 == 0 ? 1.0f : 0.0f)) return false;
        return true;
    }
};

// The act makes the misplaced call and, where that call returns a result, also checks that it is
// false. The message must match the log's text exactly.
struct MisuseCase {
    const char* name;
    std::function<void(TRenderer&)> act;
    const char* message;
};

} // namespace

TEST_F(RendererScopeTest, MisuseOutsideAFrameIsLoggedAndRefused) {
    // The lambdas below capture these by reference, so they have to live until the cases have run.
    T2dVertex quad[4] = {};
    uint16_t indices[3] = {0, 1, 2};
    const MisuseCase cases[] = {
        {"Begin2d", [](TRenderer& r) { EXPECT_FALSE(r.Begin2d()); },
         "ERROR: Calling Begin2d outside of a BeginDraw or BeginRenderTarget block!"},
        {"Begin3d", [](TRenderer& r) { EXPECT_FALSE(r.Begin3d()); },
         "ERROR: Calling Begin3d outside of a BeginDraw or BeginRenderTarget block!"},
        {"End2d", [](TRenderer& r) { r.End2d(); }, "End2d called when not in Begin2d state"},
        {"End3d", [](TRenderer& r) { r.End3d(); }, "End3d called when not in Begin3d state"},
        {"DrawVertices", [&](TRenderer& r) { r.DrawVertices(6, TVertexSet(quad, 4)); },
         "DrawVertices called when not in Begin2d or Begin3d state"},
        {"DrawIndexedVertices",
         [&](TRenderer& r) { r.DrawIndexedVertices(4, TVertexSet(quad, 4), indices, 3); },
         "DrawIndexedVertices called when not in Begin2d or Begin3d state"},
    };
    for (const MisuseCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Counting before and after shows that the call logged its message exactly once, whatever
        // the log held already.
        const size_t before = Occurrences(LogText(), c.message);
        c.act(*renderer);
        EXPECT_EQ(Occurrences(LogText(), c.message), before + 1);
        EXPECT_FALSE(renderer->IsIn2d());
        EXPECT_FALSE(renderer->IsIn3d());
    }
    // The two draw calls were refused before they reached the device.
    EXPECT_TRUE(Draws().empty());
}

TEST_F(RendererScopeTest, ModesDoNotNest) {
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    // A refused Begin leaves the open mode alone, so the single End2d below is enough to close it.
    EXPECT_FALSE(renderer->Begin2d());
    EXPECT_FALSE(renderer->Begin3d());
    EXPECT_TRUE(renderer->IsIn2d());
    renderer->End2d();
    ASSERT_TRUE(renderer->Begin3d());
    EXPECT_FALSE(renderer->Begin3d());
    EXPECT_FALSE(renderer->Begin2d());
    EXPECT_TRUE(renderer->IsIn3d());
    renderer->End3d();
    renderer->EndDraw();

    const std::string log = LogText();
    // Each message names both the mode asked for and the mode already open, so the four refusals
    // can be told apart.
    EXPECT_EQ(Occurrences(log, "Begin2d called when already in Begin2d state"), 1u);
    EXPECT_EQ(Occurrences(log, "Begin3d called when already in Begin2d state"), 1u);
    EXPECT_EQ(Occurrences(log, "Begin3d called when already in Begin3d state"), 1u);
    EXPECT_EQ(Occurrences(log, "Begin2d called when already in Begin3d state"), 1u);
}

TEST_F(RendererScopeTest, ModeLeftOpenAfterTheFrameIsReportedWhenClosed) {
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    renderer->EndDraw();
    // EndDraw does not close the mode. End2d still has to be called, and it clears the mode even
    // though it logs an error; if it did not, the Begin3d below would be refused.
    EXPECT_TRUE(renderer->IsIn2d());
    renderer->End2d();
    EXPECT_FALSE(renderer->IsIn2d());

    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin3d());
    renderer->EndDraw();
    renderer->End3d();
    EXPECT_FALSE(renderer->IsIn3d());

    const std::string log = LogText();
    EXPECT_EQ(Occurrences(log, "ERROR: Calling End2d after EndDraw or EndRenderTarget!"), 1u);
    EXPECT_EQ(Occurrences(log, "Calling End3d after EndDraw or EndRenderTarget!"), 1u);
}

TEST_F(RendererScopeTest, TwoPlain2dFramesSendTheMatricesOnce) {
    for (int frame = 0; frame < 2; ++frame) {
        // Cleared per frame, so that the second pass sees only what its own frame sent.
        device->ClearCalls();
        ASSERT_TRUE(renderer->BeginDraw());
        ASSERT_TRUE(renderer->Begin2d());
        renderer->End2d();
        renderer->EndDraw();
        if (frame == 0) {
            EXPECT_EQ(Transforms(), (std::vector<int64_t>{Gfx::TS_VIEW, Gfx::TS_WORLD, Gfx::TS_PROJECTION}));
        } else {
            // The device already has the same three matrices, so sending them again would be
            // wasted work.
            EXPECT_TRUE(Transforms().empty());
        }
    }
}

TEST_F(RendererScopeTest, ViewChangedDuring2dIsRestoredAndSentAgain) {
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    TMat4 moved;
    // Moves the view by 10 and 20, which makes it differ from the one the 2D mode began with.
    moved[3] = TVec4(10, 20, 0, 1);
    renderer->SetViewMatrix(moved);
    device->ClearCalls();
    renderer->End2d();
    // End2d puts back the view from before the mode and sends it at once. Only the view goes out,
    // as the world and projection matrices were not touched.
    ASSERT_EQ(Transforms(), std::vector<int64_t>{Gfx::TS_VIEW});
    // Reads the last recorded call, which must therefore be the SetTransform itself.
    EXPECT_TRUE(IsIdentity(device->Calls().back()));

    device->ClearCalls();
    ASSERT_TRUE(renderer->Begin2d());
    // Unlike in the test of two plain frames, the view is sent here once more, because it was
    // changed in between.
    EXPECT_EQ(Transforms(), std::vector<int64_t>{Gfx::TS_VIEW});
    renderer->End2d();
    renderer->EndDraw();
}

TEST_F(RendererScopeTest, FrameHoldsTheMutexAndRefusesATarget) {
    TMutex& mutex = renderer->GetRendererMutex();
    auto target = MakeTexture(64, 64, TTextureKind::kRenderTarget);
    ASSERT_TRUE(renderer->BeginDraw());
    // The mutex counts its holds by thread: 1 means the frame's own. A refused call that took it
    // again without letting go would show 2.
    EXPECT_EQ(mutex.HeldByCurrentThread(), 1);
    EXPECT_FALSE(renderer->BeginRenderTarget(target));
    EXPECT_EQ(mutex.HeldByCurrentThread(), 1);
    // Misplaced ends must not release the frame's hold.
    renderer->EndRenderTarget();
    EXPECT_FALSE(renderer->BeginDraw());
    EXPECT_EQ(mutex.HeldByCurrentThread(), 1);
    EXPECT_TRUE(renderer->IsDrawing());
    renderer->EndDraw();
    EXPECT_EQ(mutex.HeldByCurrentThread(), 0);
    EXPECT_FALSE(renderer->IsDrawing());
    // An end without a frame must do nothing: the hold is already gone, and the device must not
    // see a second EndScene.
    renderer->EndDraw();
    EXPECT_EQ(device->Count("EndScene"), 1u);
}

TEST_F(RendererScopeTest, LostDeviceFrameReleasesTheMutex) {
    // BeginDraw takes the mutex and then fails on the device. Its caller gets false and will not
    // call EndDraw, so BeginDraw has to release the mutex itself.
    device->FailNextBeginScene(Gfx::ERR_DEVICELOST);
    EXPECT_FALSE(renderer->BeginDraw());
    EXPECT_EQ(renderer->GetRendererMutex().HeldByCurrentThread(), 0);
    EXPECT_FALSE(renderer->IsDrawing());
}

TEST_F(RendererScopeTest, RenderTargetBlockDrawsIntoTheTextureAndRestoresTheViewport) {
    auto target = MakeTexture(64, 32, TTextureKind::kRenderTarget);
    ASSERT_TRUE(renderer->BeginRenderTarget(target));
    EXPECT_TRUE(renderer->IsDrawing());
    EXPECT_FALSE(renderer->IsTargetScreen());
    // The block sets the viewport to the whole texture; EndRenderTarget brings back the screen's
    // 800 by 600.
    EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 64, 32));
    EXPECT_EQ(renderer->GetRendererMutex().HeldByCurrentThread(), 1);
    ASSERT_TRUE(renderer->Begin2d());
    renderer->End2d();
    renderer->EndRenderTarget();
    EXPECT_FALSE(renderer->IsDrawing());
    EXPECT_TRUE(renderer->IsTargetScreen());
    EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 800, 600));
    EXPECT_EQ(renderer->GetRendererMutex().HeldByCurrentThread(), 0);

    // Not a render target: refused, with the mutex released.
    auto plain = MakeTexture(64, 32);
    EXPECT_FALSE(renderer->BeginRenderTarget(plain));
    EXPECT_EQ(renderer->GetRendererMutex().HeldByCurrentThread(), 0);
}

TEST_F(RendererScopeTest, StacksKeepTheirBottomEntry) {
    // Popping the only entry is ignored, so there is always a current rectangle to read.
    renderer->PopClipRect();
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 800, 600));
    renderer->PushClipRect(TRect(10, 10, 20, 20));
    EXPECT_EQ(renderer->GetClipRect(), TRect(10, 10, 20, 20));
    renderer->PopClipRect();
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 800, 600));

    renderer->PopViewport();
    EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 800, 600));
    renderer->PushViewport(TRect(100, 50, 300, 250));
    EXPECT_EQ(renderer->GetViewport(), TRect(100, 50, 300, 250));
    renderer->PopViewport();
    EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 800, 600));
    EXPECT_EQ(renderer->GetState().viewportStack.size(), 1u);

    TRenderer::DestroyInstance();
    // The old pointer is dead once the instance is destroyed, so it is fetched anew. The new
    // instance starts with a default clip rectangle instead of the 800 by 600 one.
    renderer = TRenderer::GetInstance();
    EXPECT_EQ(renderer->GetClipRect(), TRect());
}

TEST_F(RendererScopeTest, SetEffectDuring2dKeepsTheDefaultEffect) {
    auto other = std::make_shared<TEffect>();
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    // The effect is not taken while the 2D mode is open, since that mode draws with its own. The
    // same call works after End2d.
    renderer->SetEffect(other);
    EXPECT_EQ(renderer->GetCurrentEffect(), renderer->Get2dEffect());
    renderer->End2d();
    renderer->SetEffect(other);
    EXPECT_EQ(renderer->GetCurrentEffect(), other);
    renderer->EndDraw();
}

TEST_F(RendererScopeTest, DrawScopeEndsOnly2dItBegan) {
    ASSERT_TRUE(renderer->BeginDraw());
    {
        TDrawScope outer(renderer->Begin2d());
        {
            // The inner Begin2d returns false, and the scope remembers that. Were it to call End2d
            // regardless, it would close the outer scope's mode and the check after the block
            // would fail.
            TDrawScope inner(renderer->Begin2d());
            EXPECT_FALSE(inner.Began());
        }
        EXPECT_TRUE(renderer->IsIn2d());
    }
    EXPECT_FALSE(renderer->IsIn2d());
    renderer->EndDraw();
}

TEST_F(RendererScopeTest, OptionsAreReadAsIntegers) {
    renderer->SetOption("fps", "0");
    EXPECT_FALSE(renderer->GetState().fpsLine);
    renderer->SetOption("fps", "2");
    // Anything but zero turns the line on, not just 1.
    EXPECT_TRUE(renderer->GetState().fpsLine);
    renderer->SetOption("width", "wide");
    // Text that is no number is read as 0 and replaces the old width; it is not ignored.
    EXPECT_EQ(renderer->GetState().screenWidth, 0);
    renderer->SetOption("height", "480");
    EXPECT_EQ(renderer->GetState().screenHeight, 480);
    // Other keys belong to the back end.
    renderer->SetOption("failure", "test");
    EXPECT_EQ(Occurrences(LogText(), "DirectX Failure: test"), 1u);
    EXPECT_EQ(renderer->GetOption("gfxnull"), str("0"));
}

TEST_F(RendererScopeTest, CaptureNeedsAScreenSizedDeviceTexture) {
    renderer->SetCaptureTexture(MakeTexture(400, 300));
    // A texture of 400 by 300 does not match the 800 by 600 screen, so the request is dropped and
    // none is pending.
    EXPECT_FALSE(renderer->GetCaptureTexture());
    auto full = MakeTexture(800, 600);
    renderer->SetCaptureTexture(full);
    EXPECT_EQ(renderer->GetCaptureTexture(), full);
    // A null texture withdraws a request that no frame has served yet.
    renderer->SetCaptureTexture(nullptr);
    EXPECT_FALSE(renderer->GetCaptureTexture());

    // The request is served by the next frame and then forgotten.
    renderer->SetCaptureTexture(full);
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->EndDraw();
    EXPECT_FALSE(renderer->GetCaptureTexture());
}
