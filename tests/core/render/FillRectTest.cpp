/*
 * Checks how FillRect reaches its target: as a clear of the colour limited to the rectangle, as a
 * fan of vertices, or as pixels written into a plain texture. Most tests set the renderer's state,
 * drop the calls recorded so far with ClearCalls, fill, and then read the new calls through Draws
 * and Clears. The order matters, since calls from the set-up would otherwise be counted as the
 * fill's. Texture fills leave no draw behind, so their pixels are read back and counted instead.
 */
#include "tests/support/RendererTest.h"
#include "tests/support/TexturePixels.h"

#include <cstring>

using namespace TS50;
using namespace TS50::support;

namespace {

class FillRectTest : public RendererTest {
protected:
    static std::vector<uint32_t> ReadPixels(TTexture& texture) { return support::ReadTexturePixels(texture); }
    // The corners of a drawn fan, as (x, y) pairs.
    static std::vector<float> Corners(const TGfxCall& draw) {
        std::vector<float> corners;
        // The data is a run of bytes, so each vertex is copied out rather than read through a cast
        // pointer. The bound tests only where a vertex starts: the data must hold whole vertices,
        // or the last copy would read past its end.
        for (size_t i = 0; i * sizeof(T2dVertex) < draw.data.size(); ++i) {
            T2dVertex v;
            std::memcpy(&v, draw.data.data() + i * sizeof(T2dVertex), sizeof(v));
            corners.push_back(v.x);
            corners.push_back(v.y);
        }
        return corners;
    }
    // The colour clears of the target, each as "x y width height colour": the device's viewport
    // while it cleared, then the colour.
    std::vector<std::vector<int64_t>> Clears() const {
        std::vector<std::vector<int64_t>> clears;
        // Holds the arguments of the last SetViewport met on the way. After ClearCalls it starts
        // empty, so a clear shows its four viewport numbers only if the fill itself set the
        // viewport first; otherwise its entry would be the colour alone and the comparison would
        // fail.
        std::vector<int64_t> viewport;
        for (const TGfxCall& call : device->Calls()) {
            if (call.op == "SetViewport") viewport = call.args;
            if (call.op == "Clear" && call.args[0] == Gfx::CLEAR_TARGET) {
                clears.push_back(viewport);
                clears.back().push_back(call.args[1]);
            }
        }
        return clears;
    }
};

} // namespace

TEST_F(FillRectTest, ScreenFillIsClippedToTheViewport) {
    renderer->SetViewport(TRect(100, 0, 400, 300));
    ASSERT_TRUE(renderer->BeginDraw());
    renderer->GetImpl().SetAlphaWrite(true); // as the 2D effect's draws leave it
    device->ClearCalls();
    // The rectangle is relative to the viewport: -50 + 100 = 50 is cut to 100, and 50 + 100 = 150
    // stays, which leaves a width of 50.
    renderer->FillRect(TRect(-50, 10, 50, 20), TVec4(1, 0, 0, 1));
    // Only (100, 10)-(150, 20) of the screen lies inside: cleared, without a draw.
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(Clears(), (std::vector<std::vector<int64_t>>{{100, 10, 50, 10, 0xFFFF0000}}));
    // The clear narrows the device's viewport to its own rectangle, so the renderer's has to be
    // back afterwards: x 100 and width 400 - 100 = 300.
    TGfxViewport viewport;
    device->GetViewport(viewport);
    EXPECT_EQ(viewport.x, 100u);
    EXPECT_EQ(viewport.width, 300u);

    device->ClearCalls();
    // On the screen these span 50 to 99 and 1000 to 1050, on either side of the viewport's 100 to
    // 400. An empty cut must end the fill without a clear.
    renderer->FillRect(TRect(-50, 10, -1, 20), TVec4(1, 0, 0, 1));
    renderer->FillRect(TRect(900, 10, 950, 20), TVec4(1, 0, 0, 1));
    EXPECT_TRUE(Draws().empty());
    EXPECT_TRUE(Clears().empty());
    renderer->EndDraw();
}

TEST_F(FillRectTest, FillKeepingTheTargetsAlphaClearsOnlyTheColour) {
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    renderer->GetImpl().SetBlendMode(kBlendAdditive);
    renderer->GetImpl().SetAlphaWrite(false);
    device->ClearCalls();
    // The colour's alpha is 0, yet the clear's value is 0xFF000000, or 4278190080 as the call
    // prints it. That alpha never reaches the target, because the write mask is 7 (red, green,
    // blue) during the clear and 15 again after it.
    renderer->FillRect(TRect(0, 0, 10, 10), TVec4(0, 0, 0, 0));
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(Clears(), (std::vector<std::vector<int64_t>>{{0, 0, 10, 10, 0xFF000000}}));
    // The colour's channels only, while it clears.
    std::vector<std::string> masks;
    for (const TGfxCall& call : device->Calls())
        if ((call.op == "SetRenderState" && call.args[0] == Gfx::RS_COLORWRITEENABLE) || call.op == "Clear")
            masks.push_back(call.ToString());
    EXPECT_EQ(masks, (std::vector<std::string>{"SetRenderState 168 7", "Clear 1 4278190080 0",
                                               "SetRenderState 168 15"}));
    // The fill must not use up or replace the blend mode chosen for the next draw.
    EXPECT_EQ(renderer->GetImpl().GetPendingStates().blendMode, 2);
    EXPECT_TRUE(renderer->IsIn2d());
    renderer->End2d();
    renderer->EndDraw();
}

TEST_F(FillRectTest, FillUnderAnotherProjectionIsDrawnAndLeavesStatesAsTheyWere) {
    ASSERT_TRUE(renderer->BeginDraw());
    ASSERT_TRUE(renderer->Begin2d());
    // A viewport changed inside the 2D plane keeps the plane's projection until it begins again.
    renderer->SetViewport(TRect(100, 0, 400, 300));
    renderer->GetImpl().SetBlendMode(kBlendAdditive);
    device->ClearCalls();
    // The left edge is cut in the viewport's own coordinates, so -50 becomes 0 while 50, 10 and 20
    // stay as given.
    renderer->FillRect(TRect(-50, 10, 50, 20), TVec4(1, 0, 0, 1));
    const std::vector<TGfxCall> draws = Draws();
    ASSERT_EQ(draws.size(), 1u);
    EXPECT_EQ(draws[0].args[0], 6); // fan, drawn at once
    // Vertices are relative to the viewport.
    EXPECT_EQ(Corners(draws[0]), (std::vector<float>{0, 10, 50, 10, 50, 20, 0, 20}));
    T2dVertex first;
    std::memcpy(&first, draws[0].data.data(), sizeof(first));
    EXPECT_EQ(first.color, 0xFFFF0000u);
    EXPECT_TRUE(Clears().empty());
    // The fan was drawn with blend mode 5, while the pending mode is the caller's 2 again, so the
    // next draw still blends as the caller asked.
    EXPECT_EQ(renderer->GetImpl().GetAppliedStates().blendMode, 5);
    EXPECT_EQ(renderer->GetImpl().GetPendingStates().blendMode, 2);
    EXPECT_TRUE(renderer->IsIn2d());
    renderer->End2d();
    renderer->EndDraw();
}

TEST_F(FillRectTest, FillOutsideAFrameOpensAndClosesOne) {
    renderer->GetImpl().SetAlphaWrite(true);
    // No BeginDraw comes before this, so the fill opens the frame and the 2D mode itself and must
    // close both. The mutex count has to return to 0 as well, or other threads would stay locked
    // out.
    renderer->FillRect(TRect(0, 0, 10, 10), TVec4(1, 1, 1, 1));
    EXPECT_EQ(device->Count("BeginScene"), 1u);
    EXPECT_EQ(device->Count("EndScene"), 1u);
    EXPECT_EQ(Clears().size(), 1u);
    EXPECT_FALSE(renderer->IsDrawing());
    EXPECT_FALSE(renderer->IsIn2d());
    EXPECT_EQ(renderer->GetRendererMutex().HeldByCurrentThread(), 0);
}

TEST_F(FillRectTest, TextureFillIsClippedToThePicture) {
    struct Case {
        const char* name;
        TRect rect;
        int filled;
    };
    const Case cases[] = {
        {"covers all", TRect(-5, -5, 100, 100), 64 * 32},
        {"inner", TRect(10, 4, 20, 8), 10 * 4},
        // Wholly left of or above the picture: nothing, and no write outside it.
        {"left of it", TRect(-20, 0, -10, 10), 0},
        {"above it", TRect(0, -20, 10, -10), 0},
        {"beyond it", TRect(70, 0, 80, 10), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new texture for each case keeps the pixels of an earlier fill out of the count. The
        // inner case fills (20 - 10) * (8 - 4) = 40 pixels.
        auto texture = MakeTexture(64, 32);
        renderer->FillRect(c.rect, TVec4(0, 1, 0, 1), texture);
        int filled = 0;
        for (uint32_t pixel : ReadPixels(*texture))
            filled += pixel == 0xFF00FF00u ? 1 : 0;
        EXPECT_EQ(filled, c.filled);
    }
    EXPECT_TRUE(Draws().empty());
}

TEST_F(FillRectTest, RenderTargetFillClearsTheTarget) {
    auto target = MakeTexture(64, 32, TTextureKind::kRenderTarget);
    renderer->GetImpl().SetAlphaWrite(true);
    device->ClearCalls();
    renderer->FillRect(TRect(0, 0, 64, 32), TVec4(0, 0, 1, 1), target);
    EXPECT_EQ(device->Count("SetRenderTarget"), 2u); // the texture, then the screen again
    EXPECT_TRUE(Draws().empty());
    EXPECT_EQ(Clears(), (std::vector<std::vector<int64_t>>{{0, 0, 64, 32, 0xFF0000FF}}));
    EXPECT_FALSE(renderer->IsDrawing());
    EXPECT_EQ(renderer->GetViewport(), TRect(0, 0, 800, 600));
    EXPECT_EQ(renderer->GetClipRect(), TRect(0, 0, 800, 600));
    // One entry on each stack means that whatever the fill pushed for the texture was popped
    // again.
    EXPECT_EQ(renderer->GetState().viewportStack.size(), 1u);
    EXPECT_EQ(renderer->GetState().clipStack.size(), 1u);
}
