#include "tests/support/RendererTest.h"

#include "core/system/TDeviceListener.h"

using namespace TS50;
using namespace TS50::support;

namespace {

class DeviceResetTest : public RendererTest {
protected:
    // Draws one frame with a 2D block and answers what the device saw of the 2D states and the
    // projection.
    struct Seen {
        size_t clippingOff = 0;
        size_t projections = 0;
    };
    Seen DrawFrame() {
        device->ClearCalls();
        EXPECT_TRUE(renderer->BeginDraw());
        EXPECT_TRUE(renderer->Begin2d());
        DrawQuad(texture, 10, 10);
        renderer->End2d();
        renderer->EndDraw();
        Seen seen;
        for (const TGfxCall& call : device->Calls()) {
            if (call.op == "SetRenderState" && call.args[0] == Gfx::RS_CLIPPING && call.args[1] == 0)
                ++seen.clippingOff;
            if (call.op == "SetTransform" && call.args[0] == Gfx::TS_PROJECTION) ++seen.projections;
        }
        EXPECT_FALSE(Draws().empty());
        return seen;
    }

    void SetUp() override {
        RendererTest::SetUp();
        texture = MakeTexture(32, 32);
    }

    std::shared_ptr<TSurfaceTexture> texture;
};

} // namespace

TEST_F(DeviceResetTest, TwoDStatesAndProjectionGoOutAgainAfterALoss) {
    const Seen first = DrawFrame();
    EXPECT_EQ(first.clippingOff, 1u);
    EXPECT_GE(first.projections, 1u);
    // A second frame on the same device needs nothing sent again.
    const Seen second = DrawFrame();
    EXPECT_EQ(second.clippingOff, 0u);
    EXPECT_EQ(second.projections, 0u);

    renderer->SimulateDeviceLoss();
    const Seen afterLoss = DrawFrame();
    EXPECT_EQ(afterLoss.clippingOff, 1u);
    EXPECT_GE(afterLoss.projections, 1u);
}

TEST_F(DeviceResetTest, EachDeviceEventFromThePlatformForgetsTheSentStates) {
    for (int event : {kDeviceResetBegin, kDeviceResetDone, kDeviceCreated, kDeviceLost}) {
        SCOPED_TRACE(event);
        DrawFrame();
        renderer->OnDeviceEvent(event);
        if (event == kDeviceLost) renderer->OnDeviceEvent(kDeviceResetDone);
        // The back end decides which states it sends again; the front end's matrices always go.
        EXPECT_GE(DrawFrame().projections, 1u);
    }
}
