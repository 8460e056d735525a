// The text drawer's calibration on the OpenGL device (headless: SDL's offscreen driver): the test
// spans land on the pixels the drawer expects, and calibration settles on the offsets that light
// exactly a span's own pixels.
#include "core/files/FilePaths.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "core/system/TTraceLog.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TRendererCalibrationSurface.h"
#include "platform/gl/TGlDevice.h"
#include "platform/posix/TPosixFileSystem.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>

using namespace TS50;

namespace {

constexpr int kWidth = THvMiniVecDraw::kCalibrationWidth;
constexpr int kHeight = THvMiniVecDraw::kCalibrationHeight;

std::filesystem::path TestFolder() {
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path base = home ? home : std::filesystem::temp_directory_path().string();
    return base / ("calibration-" + std::to_string(::getpid()));
}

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
    static void SetUpTestSuite() {
        ASSERT_EQ(SDL_Init(SDL_INIT_VIDEO), 0) << SDL_GetError();
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        s_window =
            SDL_CreateWindow("calibration test", 0, 0, 800, 600, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        ASSERT_NE(s_window, nullptr) << SDL_GetError();
        s_context = SDL_GL_CreateContext(s_window);
        ASSERT_NE(s_context, nullptr) << SDL_GetError();
    }
    // The window and context stay until the process ends (closing them unloads the GL driver).
    static void TearDownTestSuite() {}

    void SetUp() override {
        ASSERT_NE(s_context, nullptr);
        RegisterCurrentThread();
        static TPosixFileSystem fileSystem;
        TFileSystem::Install(&fileSystem);
        std::filesystem::remove_all(TestFolder());
        std::filesystem::create_directories(TestFolder() / "user");
        SetFolderRoots((TestFolder() / "user").c_str(), (TestFolder() / "common").c_str(),
                       (TestFolder() / "desktop/").c_str());
        SetLogFolder((TestFolder() / "log").c_str());
        ClearSettings();
        device = std::make_shared<TGlDevice>(s_window);
        ASSERT_TRUE(device->IsValid()) << device->GetError();
        ASSERT_TRUE(TDxTextureData::ChooseFormats(*device));
        renderer = TRenderer::GetInstance();
        renderer->GetImpl().SetDevice(device);
        renderer->GetImpl().SetScreenSize(800, 600);
        renderer->SetOption("width", "800");
        renderer->SetOption("height", "600");
        renderer->SetOption("initcache", "1");
        renderer->SetViewport(TRect(0, 0, 800, 600));
        renderer->PushClipRect(TRect(0, 0, 800, 600));
    }

    void TearDown() override {
        THvMiniVecDraw::DestroyInstance();
        TRenderer::DestroyInstance();
        device.reset();
        SetLogFolder(nullptr);
        ClearSettings();
        std::error_code ignored;
        std::filesystem::remove_all(TestFolder(), ignored);
    }

    static std::string LogText() {
        std::ifstream in(TestFolder() / "log" / "logfile.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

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

    static inline SDL_Window* s_window = nullptr;
    static inline SDL_GLContext s_context = nullptr;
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
}
