#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TVertex.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "core/window/TScreen.h"
#include "core/window/TSlider.h"
#include "core/window/WindowTestSupport.h"
#include "platform/record/TRecordingDevice.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace TS50::test {
namespace {

std::shared_ptr<TTexture> Picture(int width, int height) {
    return TTexture::CreateEmpty(width, height, true, 0);
}

class ReadyPlatformData : public TNullPlatformData {
public:
    bool HasDevice() const override { return true; }
};

// A 640 x 480 frame over the recording device with one slider on the screen.
class SliderDrawTest : public ::testing::Test {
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
        renderer->SetOption("initcache", "1");
        renderer->SetViewport(TRect(0, 0, 640, 480));
        renderer->PushClipRect(TRect(0, 0, 640, 480));
        manager = new TWindowManager();
        screen = new TScreen();
        manager->SetScreenWindow(screen);
        screenVertices = AllVertices().size();
        slider = new TSlider();
        screen->AddChild(slider, false);
    }
    void TearDown() override {
        delete manager;
        TRenderer::DestroyInstance();
        platform.Shutdown();
    }

    // The 2D vertices the frame drew after the screen's own, in order.
    std::vector<T2dVertex> DrawnVertices() {
        std::vector<T2dVertex> all = AllVertices();
        all.erase(all.begin(), all.begin() + std::min(all.size(), screenVertices));
        return all;
    }
    std::vector<T2dVertex> AllVertices() {
        device->ClearCalls();
        EXPECT_TRUE(manager->Draw());
        std::vector<T2dVertex> vertices;
        for (const TGfxCall& call : device->Calls()) {
            if (call.op.rfind("Draw", 0) != 0 || call.data.size() % sizeof(T2dVertex) != 0) continue;
            const size_t count = call.data.size() / sizeof(T2dVertex);
            const size_t at = vertices.size();
            vertices.resize(at + count);
            std::memcpy(vertices.data() + at, call.data.data(), call.data.size());
        }
        return vertices;
    }

    TPlatform platform;
    std::shared_ptr<TRecordingDevice> device;
    TRenderer* renderer = nullptr;
    TWindowManager* manager = nullptr;
    TScreen* screen = nullptr;
    TSlider* slider = nullptr;
    size_t screenVertices = 0;
};

TEST_F(SliderDrawTest, TheRailIsThreePiecesOfTwoTrianglesAlongTheSlider) {
    auto top = Picture(10, 4);
    auto middle = Picture(6, 2);
    auto bottom = Picture(10, 5);
    slider->SetSize(10, 100);
    slider->SetRail(top, middle, bottom);
    std::vector<T2dVertex> vertical = DrawnVertices();
    ASSERT_EQ(vertical.size(), 18u);
    float minY = 1e9f, maxY = -1e9f, minX = 1e9f, maxX = -1e9f;
    for (const T2dVertex& v : vertical) {
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
        minY = std::min(minY, v.y), maxY = std::max(maxY, v.y);
    }
    EXPECT_EQ(maxY - minY, 100.0f); // end to end
    EXPECT_EQ(maxX - minX, 10.0f);
    // The middle piece is centred across: (10 - 6) / 2 in from the edges.
    EXPECT_EQ(vertical[6].x - minX, 2.0f);

    // Turned a quarter: the same pieces lie along x.
    slider->SetHorizontal(true);
    slider->SetSize(100, 10);
    std::vector<T2dVertex> horizontal = DrawnVertices();
    ASSERT_EQ(horizontal.size(), 18u);
    minX = 1e9f, maxX = -1e9f;
    for (const T2dVertex& v : horizontal)
        minX = std::min(minX, v.x), maxX = std::max(maxX, v.x);
    EXPECT_EQ(maxX - minX, 100.0f);
    // The top picture lies at the left end, its top edge (v = 0) on the slider's start.
    for (int i = 0; i < 6; ++i) {
        EXPECT_LE(horizontal[i].x - minX, 4.0f);
        if (horizontal[i].v == 0.0f) EXPECT_EQ(horizontal[i].x, minX);
    }
}

TEST_F(SliderDrawTest, MissingRailPiecesAreSkipped) {
    slider->SetSize(10, 100);
    EXPECT_TRUE(DrawnVertices().empty());
    slider->SetRail(nullptr, Picture(6, 2), nullptr);
    EXPECT_EQ(DrawnVertices().size(), 6u);
}

} // namespace
} // namespace TS50::test
