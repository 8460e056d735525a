#pragma once

#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TRendererState.h"
#include "core/render/TSurfaceTexture.h"
#include "core/system/Settings.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TS50::support {

// A renderer over a recording device with an 800 x 600 screen, its cache sized, a full-screen
// viewport and clip rectangle, and a fresh trace log.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        ClearSettings();
        device = std::make_shared<TRecordingDevice>(800, 600);
        renderer = rig.Start(device, 800, 600);
        ASSERT_NE(renderer, nullptr);
        device->ClearCalls();
    }

    void TearDown() override {
        rig.Stop();
        ClearSettings();
    }

    std::string LogText() const { return traceLog.Text(); }

    static size_t Occurrences(const std::string& text, const std::string& part) {
        return TTraceLogCapture::CountIn(text, part);
    }

    // A blank texture with its pixels on the device.
    static std::shared_ptr<TSurfaceTexture> MakeTexture(int width, int height,
                                                        TTextureKind kind = TTextureKind::kPlain) {
        auto texture = TSurfaceTexture::CreateEmpty(width, height, true, kind, true, true);
        EXPECT_TRUE(texture);
        return texture;
    }

    // Draws a textured 32 x 32 quad at (x, y) through the default 2D effect, as a texture would.
    void DrawQuad(const std::shared_ptr<TTexture>& texture, float x, float y) {
        T2dVertex quad[4] = {{x, y, 0.1f, 0xFFFFFFFF, 0, 0},
                             {x + 32, y, 0.1f, 0xFFFFFFFF, 1, 0},
                             {x + 32, y + 32, 0.1f, 0xFFFFFFFF, 1, 1},
                             {x, y + 32, 0.1f, 0xFFFFFFFF, 0, 1}};
        renderer->Get2dEffect()->SetTexture(texture);
        renderer->DrawVertices(6, TVertexSet(quad, 4));
    }

    // The device's draw calls, in order.
    std::vector<TGfxCall> Draws() const {
        std::vector<TGfxCall> draws;
        for (const TGfxCall& call : device->Calls())
            if (call.op == "DrawPrimitiveUP" || call.op == "DrawIndexedPrimitiveUP") draws.push_back(call);
        return draws;
    }

    TTestFolder folder{"renderer"};
    TTraceLogCapture traceLog{folder / "log"};
    TRendererRig rig;
    std::shared_ptr<TRecordingDevice> device;
    TRenderer* renderer = nullptr;
};

} // namespace TS50::support
