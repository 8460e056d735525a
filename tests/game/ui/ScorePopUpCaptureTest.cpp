// A score pop-up as the player sees it once its number has grown: drawn through the renderer on the
// OpenGL device with the shipped pop-up face and the shipped placement of its "+". The "+" must
// stay before the digits, however large they grow, and the digits must read as themselves (the
// hole of a "0" not crossed by the "+").
#include "game/floor/ScoreKind.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KEntityInput.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KPopUpScore.h"
#include "tests/support/TAssetFolder.h"
#include "tests/support/TGlCaptureRig.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>

using namespace TS50;
namespace fs = std::filesystem;

namespace {

constexpr int kWidth = 360;
constexpr int kHeight = 240;
constexpr uint32_t kBackground = 0xFF2A3A4Au;
// Steps of 16 ms: the number has grown (51 steps) and the score still shows (2000 ms).
constexpr int kGrownSteps = 60;

// The fill of the pop-up's signs (white), as against its outline and the ground.
bool White(uint32_t pixel) {
    return (pixel >> 16 & 0xFF) > 200 && (pixel >> 8 & 0xFF) > 200 && (pixel & 0xFF) > 200;
}

struct TInk {
    int left = kWidth, right = -1, top = kHeight, bottom = -1;
    void Add(int x, int y) {
        left = std::min(left, x), right = std::max(right, x);
        top = std::min(top, y), bottom = std::max(bottom, y);
    }
    bool Empty() const { return right < 0; }
};

class ScorePopUpCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        const fs::path font = fs::path(TS_CONTENT_DIR) / KPopUpScore::kFont;
        ASSERT_TRUE(fs::exists(font)) << font << " (the content is rendered by the build)";
        fs::create_directories(assets.Root() / "fonts");
        fs::copy_file(font, assets.Root() / KPopUpScore::kFont, fs::copy_options::overwrite_existing);
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / "drawspecification_floor.xml",
                      assets.Root() / "drawspecification_floor.xml", fs::copy_options::overwrite_existing);
        assets.Index();
        KDataDrawSpecification::GetInstance()->LoadFile("drawspecification_floor.xml", true);
        ASSERT_TRUE(capture.Start("score pop-up", kWidth, kHeight));
    }
    void TearDown() override {
        root.reset();
        capture.Stop();
    }

    support::FramePng Capture() {
        root->SavePrevPosition();
        return capture.Capture(kBackground, [&] { root->Draw(1.0f); });
    }

    support::TAssetFolder assets{"scorepopupcapture"};
    support::TGlCaptureRig capture;
    std::shared_ptr<KEntityInput> root = std::make_shared<KEntityInput>();
};

} // namespace

TEST_F(ScorePopUpCaptureTest, AGrownScoreShowsItsPlusBeforeDigitsThatReadAsThemselves) {
    for (const int points : {10, 20, 100}) {
        SCOPED_TRACE(points);
        root = std::make_shared<KEntityInput>();
        auto popUp = std::make_shared<KPopUpScore>(kScoreRequest, points, str(), str(), 30, 2000, false,
                                                   TVec4(1, 1, 1, 1));
        root->AddChild(popUp, 0);
        popUp->Animate();
        popUp->SetPosition(TVec2(kWidth / 2.0f, 200));
        for (int step = 0; step < kGrownSteps; ++step)
            root->Update(16);
        ASSERT_NE(popUp->GetParent(), nullptr) << "the score is still up";

        const support::FramePng whole = Capture();
        popUp->GetPlus()->SetVisible(false);
        const support::FramePng digits = Capture();
        ASSERT_EQ(whole.pixels.size(), digits.pixels.size());

        // The "+" is the white the frame loses without it; the digits are the white left. (The dark
        // outlines of neighbouring signs may touch.)
        TInk plus, number;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x) {
                const size_t i = size_t(y) * kWidth + x;
                if (White(whole.pixels[i]) && !White(digits.pixels[i])) plus.Add(x, y);
                if (White(digits.pixels[i])) number.Add(x, y);
            }
        ASSERT_FALSE(plus.Empty());
        ASSERT_FALSE(number.Empty());
        EXPECT_LT(plus.right, number.left) << "the + reaches into the digits";

        // The last digit is a "0": the columns right of the last gap in the number's white; no
        // white crosses its hole (its outline may narrow it).
        auto inkInColumn = [&](int x) {
            for (int y = number.top; y <= number.bottom; ++y)
                if (White(digits.pixels[size_t(y) * kWidth + x])) return true;
            return false;
        };
        int zeroLeft = number.right;
        while (zeroLeft > number.left && inkInColumn(zeroLeft - 1))
            --zeroLeft;
        ASSERT_GT(zeroLeft, number.left) << "the digits run together";
        TInk zero;
        for (int y = number.top; y <= number.bottom; ++y)
            for (int x = zeroLeft; x <= number.right; ++x)
                if (White(digits.pixels[size_t(y) * kWidth + x])) zero.Add(x, y);
        const int middleX = (zero.left + zero.right) / 2, middleY = (zero.top + zero.bottom) / 2;
        EXPECT_FALSE(White(whole.pixels[size_t(middleY) * kWidth + middleX]))
            << "a stroke crosses the 0's hole at (" << middleX << ", " << middleY << ")";
    }
}
