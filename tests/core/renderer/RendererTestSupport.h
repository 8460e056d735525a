#pragma once

#include "core/render/T2dEffect.h"
#include "core/render/TDrawCache.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TRendererState.h"
#include "core/render/TSurfaceTexture.h"
#include "core/system/Settings.h"
#include "core/system/TTraceLog.h"
#include "platform/record/TRecordingDevice.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

namespace TS50::testing {

// A folder of this process's own: test cases run as parallel processes.
inline std::filesystem::path TestFolder() {
    const char* home = std::getenv("XDG_DATA_HOME");
    const std::filesystem::path base = home ? home : std::filesystem::temp_directory_path().string();
    return base / ("renderer-" + std::to_string(::getpid()));
}

// A renderer over a recording device with an 800 x 600 screen, its cache sized, a full-screen
// viewport and clip rectangle, and a fresh trace log.
class RendererTest : public ::testing::Test {
protected:
    void SetUp() override {
        std::filesystem::remove_all(TestFolder());
        std::filesystem::create_directories(TestFolder());
        SetLogFolder((TestFolder() / "log").c_str());
        ClearSettings();
        device = std::make_shared<TRecordingDevice>(800, 600);
        ASSERT_TRUE(TDxTextureData::ChooseFormats(*device));
        renderer = TRenderer::GetInstance();
        renderer->GetImpl().SetDevice(device);
        renderer->GetImpl().SetScreenSize(800, 600);
        renderer->SetOption("width", "800");
        renderer->SetOption("height", "600");
        renderer->SetOption("initcache", "1");
        renderer->SetViewport(TRect(0, 0, 800, 600));
        renderer->PushClipRect(TRect(0, 0, 800, 600));
        device->ClearCalls();
    }

    void TearDown() override {
        TRenderer::DestroyInstance();
        SetLogFolder(nullptr);
        ClearSettings();
        std::error_code ignored;
        std::filesystem::remove_all(TestFolder(), ignored);
    }

    static std::string LogText() {
        std::ifstream in(TestFolder() / "log" / "logfile.txt", std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    static size_t Occurrences(const std::string& text, const std::string& part) {
        size_t count = 0;
        for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
            ++count;
        return count;
    }

    // A blank texture with its pixels on the device.
    static std::shared_ptr<TSurfaceTexture> MakeTexture(int width, int height, int kind = 0) {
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

    std::shared_ptr<TRecordingDevice> device;
    TRenderer* renderer = nullptr;
};

} // namespace TS50::testing
