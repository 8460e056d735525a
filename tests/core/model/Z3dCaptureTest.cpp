// The "gem" scene written by z3dwrite, read back as a container, drawn through the renderer on the
// OpenGL device (headless: SDL's offscreen driver) with one directional light, and compared with
// the stored frame tests/data/model/lit-gem.png. TS_UPDATE_FRAMES=1 rewrites the stored frame.
#include "tests/support/FramePng.h"
#include "tests/support/StoredFrame.h"
#include "tests/support/TGlTestWindow.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"
#include "tests/support/TexturePixels.h"

#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/model/TCamera.h"
#include "core/model/TContainerFile.h"
#include "core/model/TMesh.h"
#include "core/model/TModelLink.h"
#include "core/render/TEffect.h"
#include "core/render/TLight.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "platform/gl/TGlDevice.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <sys/wait.h>

using namespace TS50;

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 256;

const std::filesystem::path kStoredFrame =
    std::filesystem::path(TS_SOURCE_DIR) / "tests" / "data" / "model" / "lit-gem.png";
const std::string kTool = std::string(TS_BINARY_DIR) + "/bin/z3dwrite";

// Left-handed perspective (row vectors): depth 0 at the near plane, 1 at the far one.
TMat4 Perspective(float fieldOfView, float nearZ, float farZ) {
    const float h = 1.0f / std::tan(fieldOfView / 2);
    const float q = farZ / (farZ - nearZ);
    return TMat4(h, 0, 0, 0, 0, h, 0, 0, 0, 0, q, 1, 0, 0, -nearZ * q, 0);
}

TMat4 RotationY(float angle) {
    const float c = std::cos(angle), s = std::sin(angle);
    return TMat4(c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1);
}

uint32_t Channel(uint32_t pixel, int shift) {
    return (pixel >> shift) & 0xFF;
}

class Z3dCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_Window* window = support::TGlTestWindow::Open("model test", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        RegisterCurrentThread();
        folder.MountEngineFolders();
        ClearFileIndex();
        ClearSettings();
        device = std::make_shared<TGlDevice>(window);
        ASSERT_TRUE(device->IsValid()) << device->GetError();
        renderer = rig.Start(device, kWidth, kHeight);
        ASSERT_NE(renderer, nullptr);
        manager = std::make_unique<TAssetManager>();
        TModelLink::RegisterAssetTypes(*manager);
    }

    void TearDown() override {
        manager.reset();
        rig.Stop();
        device.reset();
        ClearSettings();
    }

    // The scene's meshes seen through its camera: the backdrop, then the gem turned about its axis,
    // drawn with a ruby material under a warm light from the upper left.
    support::FramePng Capture(TContainerFile& container) {
        support::FramePng frame;
        std::shared_ptr<TCamera> camera = container.FindCamera("front");
        std::shared_ptr<TMesh> gem = container.FindMesh("gem");
        std::shared_ptr<TMesh> velvet = container.FindMesh("velvet");
        if (!camera || !gem || !velvet) {
            ADD_FAILURE() << "the scene's objects are missing";
            return frame;
        }
        std::shared_ptr<TTexture> target =
            TTexture::CreateEmpty(kWidth, kHeight, false, TTextureKind::kDynamic);
        renderer->SetCaptureTexture(target);
        EXPECT_TRUE(renderer->BeginDraw());
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF101018u, 1.0f, 0);
        EXPECT_TRUE(renderer->Begin3d());
        renderer->SetProjectionMatrix(Perspective(0.8f, 0.1f, 20.0f));
        renderer->SetViewMatrix(camera->GetMatrix());
        auto effect = std::make_shared<TEffect>();
        effect->Set3dDefaults();
        effect->RenderModeSet(TEffect::kBlendOpaque);
        renderer->SetEffect(effect);

        TRendererImpl& impl = renderer->GetImpl();
        impl.SetAmbientColor(0.15f, 0.12f, 0.15f, 1.0f);
        TGfxMaterial ruby;
        ruby.diffuse = {0.9f, 0.12f, 0.3f, 1.0f};
        ruby.ambient = {0.9f, 0.12f, 0.3f, 1.0f};
        impl.SetMaterial(ruby);
        TLight light;
        light.type = TLight::kDirectional;
        light.diffuse = {1.0f, 0.95f, 0.85f, 1.0f};
        TVec3 direction(0.6f, -0.7f, 0.5f);
        direction.Normalize();
        light.direction = {direction.x, direction.y, direction.z};
        impl.SetLight(0, light);

        velvet->Draw();
        renderer->SetWorldMatrix(RotationY(0.35f));
        gem->Draw();
        renderer->End3d();
        renderer->EndDraw();
        frame.pixels = support::ReadTexturePixels(*target);
        if (frame.pixels.empty())
            ADD_FAILURE() << "capture unreadable";
        else
            frame.width = kWidth, frame.height = kHeight;
        return frame;
    }

    support::TTestFolder folder{"model-capture"};
    support::TTraceLogCapture traceLog{folder / "log"};
    support::TRendererRig rig;
    std::shared_ptr<TGlDevice> device;
    TRenderer* renderer = nullptr;
    std::unique_ptr<TAssetManager> manager;
};

} // namespace

TEST_F(Z3dCaptureTest, ALitGemFromAZ3dFileMatchesTheStoredFrame) {
    std::filesystem::create_directories(folder / "user" / "models");
    const std::string path = (folder / "user" / "models" / "gem.z3d").string();
    const int status = std::system((kTool + " gem '" + path + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::shared_ptr<TContainerFile> container = TContainerFile::Load("user:models/gem.z3d", true);
    ASSERT_TRUE(container);
    ASSERT_EQ(container->GetLoadState(), kLoaded) << traceLog.Text();

    const support::FramePng frame = Capture(*container);
    ASSERT_EQ(frame.width, kWidth);
    EXPECT_EQ(traceLog.Text(), "");
    // The gem's middle is lit red; the corner shows the purple backdrop, not the cleared screen.
    const uint32_t middle = frame.pixels[(kHeight / 2) * kWidth + kWidth / 2];
    EXPECT_GT(Channel(middle, 16), 2 * Channel(middle, 8)) << std::hex << middle;
    const uint32_t corner = frame.pixels[2 * kWidth + 2];
    EXPECT_NE(corner & 0xFFFFFF, 0x101018u);
    EXPECT_GT(Channel(corner, 0), Channel(corner, 8)) << std::hex << corner;

    EXPECT_TRUE(support::MatchesStoredFrame(frame, kStoredFrame));
}
