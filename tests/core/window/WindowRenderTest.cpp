#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "core/window/TScreen.h"
#include "core/window/WindowTestSupport.h"
#include "platform/record/TRecordingDevice.h"

#include <memory>

namespace TS50::test {
namespace {

class ReadyPlatformData : public TNullPlatformData {
public:
    bool HasDevice() const override { return true; }
};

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

// A 640 x 480 frame over the recording device, with the root screen installed.
class WindowRenderTest : public ::testing::Test {
protected:
    void SetUp() override {
        platform.Initialise(std::make_unique<ReadyPlatformData>());
        device = std::make_shared<TRecordingDevice>(640, 480);
        ASSERT_TRUE(TDxTextureData::ChooseFormats(*device));
        renderer = TRenderer::GetInstance();
        renderer->GetImpl().SetDevice(device);
        renderer->GetImpl().SetScreenSize(640, 480);
        renderer->SetOption("width", "640");
        renderer->SetOption("height", "480");
        renderer->SetViewport(TRect(0, 0, 640, 480));
        renderer->PushClipRect(TRect(0, 0, 640, 480));
        manager = new TWindowManager();
        screen = new TScreen();
        manager->SetScreenWindow(screen);
    }
    void TearDown() override {
        delete manager;
        TRenderer::DestroyInstance();
        platform.Shutdown();
    }

    int FillDraws() {
        device->ClearCalls();
        EXPECT_TRUE(manager->Draw());
        int draws = 0;
        for (const TGfxCall& call : device->Calls())
            if (call.op.rfind("Draw", 0) == 0) ++draws;
        return draws;
    }

    TPlatform platform;
    std::shared_ptr<TRecordingDevice> device;
    TRenderer* renderer = nullptr;
    TWindowManager* manager = nullptr;
    TScreen* screen = nullptr;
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
