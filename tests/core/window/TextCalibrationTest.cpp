// The text drawer's calibration on the OpenGL device (headless: SDL's offscreen driver): the test
// spans land on the pixels the drawer expects, and calibration settles on the offsets that light
// exactly a span's own pixels.
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TRendererCalibrationSurface.h"
#include "core/window/TWindowLink.h"
#include "platform/gl/TGlDevice.h"
#include "tests/support/TGlTestWindow.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;

namespace {

constexpr int kWidth = THvMiniVecDraw::kCalibrationWidth;
constexpr int kHeight = THvMiniVecDraw::kCalibrationHeight;

// Keeps the pixels the real surface read back.
class KeepingSurface : public TRendererCalibrationSurface {
public:
    bool End(std::vector<uint32_t>& pixels) override {
        const bool ok = TRendererCalibrationSurface::End(pixels);
        kept = pixels;
        return ok;
    }
    std::vector<uint32_t> kept;
};

class TextCalibrationTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_Window* window = support::TGlTestWindow::Open("calibration test", 800, 600);
        ASSERT_NE(window, nullptr);
        RegisterCurrentThread();
        folder.MountEngineFolders();
        ClearSettings();
        device = std::make_shared<TGlDevice>(window);
        ASSERT_TRUE(device->IsValid()) << device->GetError();
        renderer = rig.Start(device, 800, 600);
        ASSERT_NE(renderer, nullptr);
    }

    void TearDown() override {
        THvMiniVecDraw::DestroyInstance();
        rig.Stop();
        device.reset();
        ClearSettings();
    }

    std::string LogText() const { return traceLog.Text(); }

    // Draws one white one-pixel span at pixel (x, y) with the offsets and reads the target back.
    std::vector<uint32_t> DrawSpan(int x, int y, float xStart, float xEnd, float yOffset) {
        TRendererCalibrationSurface surface;
        EXPECT_TRUE(surface.Begin(kWidth, kHeight));
        const TScreenVertex span[2] = {{x + xStart, y + yOffset, 0.1f, 0.5f, 0xffffffffu, 0, 0},
                                       {x + 1 + xEnd, y + yOffset, 0.1f, 0.5f, 0xffffffffu, 0, 0}};
        surface.DrawLines(span, 2);
        std::vector<uint32_t> pixels;
        EXPECT_TRUE(surface.End(pixels));
        return pixels;
    }

    static std::vector<std::pair<int, int>> LitPixels(const std::vector<uint32_t>& pixels) {
        std::vector<std::pair<int, int>> lit;
        for (int y = 0; y < kHeight; ++y)
            for (int x = 0; x < kWidth; ++x)
                if (pixels[static_cast<size_t>(y) * kWidth + x] & 0x00ffffffu) lit.emplace_back(x, y);
        return lit;
    }

    support::TTestFolder folder{"calibration"};
    support::TTraceLogCapture traceLog{folder / "log"};
    support::TRendererRig rig;
    std::shared_ptr<TGlDevice> device;
    TRenderer* renderer = nullptr;
};

} // namespace

TEST_F(TextCalibrationTest, CalibrationFindsOffsetsThatLightExactlyASpansOwnPixel) {
    SetSetting("debugtextcalibration", "1");
    KeepingSurface surface;
    THvMiniVecDraw::GetInstance()->Calibrate(surface);
    ASSERT_EQ(surface.kept.size(), static_cast<size_t>(kWidth) * kHeight);

    // The first success among equals wins: on this device a span's ends sit half a pixel left of
    // the pixel edges, on the row itself.
    const std::string log = LogText();
    EXPECT_NE(log.find("TEXT CALIBRATION pass 1"), std::string::npos);
    const size_t first = log.find("TEXT CALIBRATION SUCCESS: ");
    ASSERT_NE(first, std::string::npos);
    EXPECT_EQ(log.substr(first, log.find('\n', first) - first),
              "TEXT CALIBRATION SUCCESS: -0.500000 -0.500000 0.000000");
    // A span drawn with those offsets lights its own pixel and nothing else.
    const std::vector<uint32_t> pixels = DrawSpan(100, 50, -0.5f, -0.5f, 0.0f);
    EXPECT_EQ(LitPixels(pixels), (std::vector<std::pair<int, int>>{{100, 50}}));

    // Every span of the calibration pattern lies in the first four rows, and some tests lit nothing.
    for (const auto& [x, y] : LitPixels(surface.kept))
        EXPECT_LT(y, 4) << x;
    EXPECT_FALSE(LitPixels(surface.kept).empty());
    // The viewport is the screen's again.
    const TRect viewport = renderer->GetViewport();
    EXPECT_EQ(viewport.right - viewport.left, 800);
    EXPECT_EQ(viewport.bottom - viewport.top, 600);
}

TEST_F(TextCalibrationTest, WithoutADeviceCalibrationIsSkippedAndNothingIsDrawn) {
    renderer->GetImpl().SetDevice(nullptr);
    TRendererCalibrationSurface surface;
    EXPECT_FALSE(surface.Begin(kWidth, kHeight));
    SetSetting("debugtextcalibration", "1");
    THvMiniVecDraw::GetInstance()->Calibrate(surface);
    EXPECT_EQ(LogText().find("TEXT CALIBRATION pass 1"), std::string::npos);
    // A skipped calibration leaves the drawer uncalibrated, so that the next display mode tries again.
    EXPECT_FALSE(THvMiniVecDraw::GetInstance()->IsCalibrated());
}

// Setting a display mode resets the device, whose reset calibrates the drawer, and then makes the
// drawer: that second step must not draw and read back the whole pattern again.
TEST_F(TextCalibrationTest, TheDrawerIsCalibratedOncePerDeviceReset) {
    SetSetting("debugtextcalibration", "1");
    TWindowLink windows;
    const auto passes = [&] { return traceLog.Count("TEXT CALIBRATION pass 1"); };

    EXPECT_FALSE(THvMiniVecDraw::GetInstance()->IsCalibrated());
    windows.RecalibrateTextDrawer(); // the device reset within the display mode
    EXPECT_TRUE(THvMiniVecDraw::GetInstance()->IsCalibrated());
    windows.CreateTextDrawer(); // the display mode's own request for the drawer
    EXPECT_EQ(passes(), 1u);

    windows.RecalibrateTextDrawer(); // a later reset, maybe of another device, measures again
    EXPECT_EQ(passes(), 2u);

    // A drawer made afresh, with no reset before it, is calibrated when the display mode asks.
    THvMiniVecDraw::DestroyInstance();
    windows.CreateTextDrawer();
    EXPECT_EQ(passes(), 3u);
    EXPECT_TRUE(THvMiniVecDraw::GetInstance()->IsCalibrated());
}
