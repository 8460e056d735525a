#pragma once

#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/base/TEngineServices.h"
#include "core/files/FilePaths.h"
#include "core/render/TDrawState.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureHost.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"
#include "tests/support/TexturePixels.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace TS50::testing {

// A renderer stand-in over a recording device: tests set the drawing state and see the quads.
class TTestHost : public TTextureHost {
public:
    struct Quad {
        std::shared_ptr<TTexture> texture;
        TVec2 corners[4];
        TVec2 uv[2];
        TDrawState state;
    };

    TRecordingDevice device;
    bool deviceAvailable = true;
    bool drawing = false;
    bool in2d = false;
    TRect clip;
    TRect viewport;
    std::vector<Quad> quads;
    std::vector<std::pair<std::string, std::string>> options;
    int fills = 0;

    TMutex& GetRendererMutex() override { return mutex; }
    TGfxDevice* GetDevice() override { return &device; }
    bool IsDeviceAvailable() override { return deviceAvailable; }
    bool IsDrawing() override { return drawing; }
    bool IsIn2d() override { return in2d; }
    TRect GetClipRect() override { return clip; }
    TRect GetViewport() override { return viewport; }
    void SetBackEndOption(const str& key, const str& value) override {
        options.emplace_back(key.CStr(), value.CStr());
    }
    void FillTarget(const std::shared_ptr<TTexture>&, uint32_t) override { ++fills; }
    void DrawQuad(const std::shared_ptr<TTexture>& texture, const TVec2 corners[4], const TVec2 uv[2],
                  const TDrawState& state) override {
        Quad quad{texture, {corners[0], corners[1], corners[2], corners[3]}, {uv[0], uv[1]}, state};
        quads.push_back(quad);
    }

    TMutex mutex;
};

// A fresh user folder for image files, a log, an asset manager and the test host installed.
class TextureTest : public ::testing::Test {
protected:
    void SetUp() override {
        RegisterCurrentThread(); // the test runs as the engine's main thread, number 0
        folder.MountEngineFolders();
        ClearFileIndex(); // found names are remembered: each case starts from nothing
        ClearSettings();
        host = std::make_unique<TTestHost>();
        ASSERT_TRUE(TDxTextureData::ChooseFormats(host->device));
        TEngineServices::Get().textureHost.Bind(host.get());
        manager = std::make_unique<TAssetManager>();
    }
    void TearDown() override {
        manager.reset();
        TEngineServices::Get().textureHost.Unbind(host.get());
        host.reset();
        TTexture::ResetNoFlipCenter();
    }

    std::string LogText() const { return traceLog.Text(); }

    // Writes a PNG of the given BGRA pixels into the user folder.
    static void WritePng(const std::string& name, int width, int height,
                         const std::vector<uint32_t>& pixels) {
        ASSERT_TRUE(SavePng(str(("user:" + name).c_str()), width, height, width * 4,
                            reinterpret_cast<const unsigned char*>(pixels.data())));
    }

    // Pixels of a picture whose every pixel differs: 0xAARRGGBB with alpha a.
    static std::vector<uint32_t> Picture(int width, int height, uint32_t alpha = 0xFF) {
        std::vector<uint32_t> pixels;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                pixels.push_back(alpha << 24 | static_cast<uint32_t>(x & 0xFF) << 16 |
                                 static_cast<uint32_t>(y & 0xFF) << 8 |
                                 static_cast<uint32_t>((x * 7 + y) & 0xFF));
        return pixels;
    }

    // Reads every pixel of a texture through a read-only lock.
    static std::vector<uint32_t> ReadPixels(TTexture& texture) { return support::ReadTexturePixels(texture); }

    support::TTestFolder folder{"textures"};
    support::TTraceLogCapture traceLog{folder / "log"};
    std::unique_ptr<TTestHost> host;
    std::unique_ptr<TAssetManager> manager;
};

} // namespace TS50::testing
