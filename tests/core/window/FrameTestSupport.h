#pragma once

// A 640 x 480 frame drawn by the window manager on the recording device, with what it drew read
// back as draw calls or as 2D vertices.

#include "core/render/TRenderer.h"
#include "core/render/TVertex.h"
#include "core/system/TPlatform.h"
#include "core/window/TScreen.h"
#include "core/window/TWindowManager.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/TReadyPlatformData.h"
#include "tests/support/TRendererRig.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <vector>

namespace TS50::test {

// A ready application object, the renderer over a 640 x 480 recording device and a window manager
// with the root screen. A fixture that wants the draw cache unsized clears sizedCache in its
// constructor.
class FrameTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.Initialise(std::make_unique<support::TReadyPlatformData>());
        device = std::make_shared<TRecordingDevice>(640, 480);
        renderer = rig.Start(device, 640, 480, sizedCache);
        ASSERT_NE(renderer, nullptr);
        manager = new TWindowManager();
        screen = new TScreen();
        manager->SetScreenWindow(screen);
    }
    void TearDown() override {
        delete manager;
        rig.Stop();
        platform.Shutdown();
    }

    // Draws one frame and answers the device calls it made.
    std::vector<TGfxCall> DrawFrame() {
        device->ClearCalls();
        EXPECT_TRUE(manager->Draw());
        const auto& calls = device->Calls();
        return {calls.begin(), calls.end()};
    }

    // The 2D vertices one frame drew, in order.
    std::vector<T2dVertex> FrameVertices() {
        std::vector<T2dVertex> vertices;
        for (const TGfxCall& call : DrawFrame()) {
            if (call.op.rfind("Draw", 0) != 0 || call.data.size() % sizeof(T2dVertex) != 0) continue;
            const size_t count = call.data.size() / sizeof(T2dVertex);
            const size_t at = vertices.size();
            vertices.resize(at + count);
            std::memcpy(vertices.data() + at, call.data.data(), call.data.size());
        }
        return vertices;
    }

    bool sizedCache = true;
    TPlatform platform;
    support::TRendererRig rig;
    std::shared_ptr<TRecordingDevice> device;
    TRenderer* renderer = nullptr;
    TWindowManager* manager = nullptr;
    TScreen* screen = nullptr;
};

} // namespace TS50::test
