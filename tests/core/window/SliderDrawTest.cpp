#include "core/render/TTexture.h"
#include "core/window/TSlider.h"
#include "tests/core/window/FrameTestSupport.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace TS50::test {
namespace {

std::shared_ptr<TTexture> Picture(int width, int height) {
    return TTexture::CreateEmpty(width, height, true, TTextureKind::kPlain);
}

// A 640 x 480 frame over the recording device with one slider on the screen.
class SliderDrawTest : public FrameTest {
protected:
    void SetUp() override {
        FrameTest::SetUp();
        screenVertices = AllVertices().size();
        slider = new TSlider();
        screen->AddChild(slider, false);
    }

    // The 2D vertices the frame drew after the screen's own, in order.
    std::vector<T2dVertex> DrawnVertices() {
        std::vector<T2dVertex> all = AllVertices();
        all.erase(all.begin(), all.begin() + std::min(all.size(), screenVertices));
        return all;
    }
    std::vector<T2dVertex> AllVertices() { return FrameVertices(); }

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
