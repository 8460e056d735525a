// Scenes written by z3dwrite, read back as containers, drawn through the renderer on the OpenGL
// device (headless: SDL's offscreen driver) and compared with stored frames: the "gem" scene under one
// directional light (tests/data/model/lit-gem.png), and the "bend" scene's two-bone limb posed by its
// animation, lit and outlined by its inking pass (inked-limb.png) and toon-shaded (toon-limb.png);
// and the hand-written COLLADA skinned quad (tests/data/model/skinned-quad.dae) imported with its
// texture and posed half way through its animation (skinned-quad.png).
// TS_UPDATE_FRAMES=1 rewrites the stored frames.
#include "tests/support/FramePng.h"
#include "tests/support/StoredFrame.h"
#include "tests/support/TGlTestWindow.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"
#include "tests/support/TexturePixels.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TColor.h"
#include "core/files/FilePaths.h"
#include "core/model/TCamera.h"
#include "core/model/TCameraImpl.h"
#include "core/model/TContainerFile.h"
#include "core/model/TMesh.h"
#include "core/model/TModel.h"
#include "core/model/TModelLink.h"
#include "core/model/TToonShadingEffect.h"
#include "core/render/TEffect.h"
#include "core/render/TLight.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TRendererState.h"
#include "core/render/TTexture.h"
#include "core/sprite/TAnimationInstance.h"
#include "core/system/Settings.h"
#include "core/system/TClock.h"
#include "core/system/TThread.h"
#include "platform/gl/TGlDevice.h"
#include "tools/z3dwrite/Z3dScenes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <sys/wait.h>

using namespace TS50;

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 256;

const std::filesystem::path kFrames = std::filesystem::path(TS_SOURCE_DIR) / "tests" / "data" / "model";
const std::filesystem::path kStoredFrame = kFrames / "lit-gem.png";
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

    // One frame: cleared to the background, in 3D under a perspective projection and the camera's
    // view, `draw` run, read back.
    support::FramePng Frame(const TCamera& camera, uint32_t background, const std::function<void()>& draw) {
        support::FramePng frame;
        std::shared_ptr<TTexture> target =
            TTexture::CreateEmpty(kWidth, kHeight, false, TTextureKind::kDynamic);
        renderer->SetCaptureTexture(target);
        EXPECT_TRUE(renderer->BeginDraw());
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, background, 1.0f, 0);
        EXPECT_TRUE(renderer->Begin3d());
        renderer->SetProjectionMatrix(Perspective(0.8f, 0.1f, 20.0f));
        renderer->SetViewMatrix(camera.GetMatrix());
        draw();
        renderer->End3d();
        renderer->EndDraw();
        frame.pixels = support::ReadTexturePixels(*target);
        if (frame.pixels.empty())
            ADD_FAILURE() << "capture unreadable";
        else
            frame.width = kWidth, frame.height = kHeight;
        return frame;
    }

    // The scene's meshes seen through its camera: the backdrop, then the gem turned about its axis,
    // drawn with a ruby material under a warm light from the upper left.
    support::FramePng Capture(TContainerFile& container) {
        std::shared_ptr<TCamera> camera = container.FindCamera("front");
        std::shared_ptr<TMesh> gem = container.FindMesh("gem");
        std::shared_ptr<TMesh> velvet = container.FindMesh("velvet");
        if (!camera || !gem || !velvet) {
            ADD_FAILURE() << "the scene's objects are missing";
            return support::FramePng();
        }
        return Frame(*camera, 0xFF101018u, [&] {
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
        });
    }

    // A model of the "bend" scene posed by its animation at a time, its effects lit by the scene's one
    // light (from the upper left, in front) and ambient colour.
    support::FramePng CaptureLimb(TContainerFile& container, const char* model, float seconds) {
        std::shared_ptr<TCamera> camera = container.FindCamera("side");
        std::shared_ptr<TModel> limb = container.FindModel(model);
        std::shared_ptr<TAnimation> bend = container.FindAnimation("bend");
        if (!camera || !limb || !bend) {
            ADD_FAILURE() << "the scene's objects are missing";
            return support::FramePng();
        }
        LightScene();
        auto instance = std::make_shared<TAnimationInstance>(bend, TClock::Create());
        instance->SetTime(seconds);
        // On a pale ground, where the outline shows.
        return Frame(*camera, 0xFFF0E4D0u, [&] { limb->Draw(limb->GetMeshDataList(), {instance}, TMat4()); });
    }

    // The scene's one light, from the upper left in front, and its ambient colour.
    void LightScene() {
        TRenderStateCache& scene = renderer->GetState().scene;
        TLight light;
        light.diffuse = {1.0f, 0.96f, 0.88f, 1.0f};
        TVec3 direction(0.5f, -0.6f, 0.6f);
        direction.Normalize();
        light.direction = {direction.x, direction.y, direction.z};
        scene.lights = {light};
        const float ambient[4] = {0.22f, 0.18f, 0.24f, 1.0f};
        std::copy(ambient, ambient + 4, scene.ambient);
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

TEST_F(Z3dCaptureTest, ABentLimbInkedAndToonShadedMatchesTheStoredFrames) {
    std::filesystem::create_directories(folder / "user" / "models");
    const std::string path = (folder / "user" / "models" / "limb.z3d").string();
    const int status = std::system((kTool + " bend '" + path + "'").c_str());
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    std::shared_ptr<TContainerFile> container = TContainerFile::Load("user:models/limb.z3d", true);
    ASSERT_TRUE(container);
    ASSERT_EQ(container->GetLoadState(), kLoaded) << traceLog.Text();

    // Half way through the bend: between its second and third keys, the shin turned by 67.5 degrees.
    const support::FramePng inked = CaptureLimb(*container, "inked", 0.5f);
    ASSERT_EQ(inked.width, kWidth);
    // The outline is drawn in the ink, unlit.
    const uint32_t ink = 0xFF000000u | TColor(TVec4(0.16f, 0.05f, 0.1f, 1.0f)).argb;
    EXPECT_GT(std::count(inked.pixels.begin(), inked.pixels.end(), ink), 300);
    EXPECT_TRUE(support::MatchesStoredFrame(inked, kFrames / "inked-limb.png"));

    // The toon model's shading ramp: four steps from a deep blue to white.
    std::shared_ptr<TModel> toon = container->FindModel("toon");
    ASSERT_TRUE(toon);
    std::shared_ptr<TTexture> ramp = TTexture::CreateEmpty(4, 1, false, TTextureKind::kKeepsPixels);
    uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(ramp->Lock(pixels, pitch, TTexture::kLockWriteOnly));
    const uint32_t steps[4] = {0xFF283C78u, 0xFF6482C8u, 0xFFB4C8F0u, 0xFFFFFFFFu};
    std::copy(steps, steps + 4, pixels);
    ramp->Unlock();
    for (auto it = toon->GetMeshDataList().Begin(); !(it == toon->GetMeshDataList().End()); ++it)
        std::static_pointer_cast<TToonShadingEffect>(it->effect)->SetShadingTexture(ramp);
    const support::FramePng shaded = CaptureLimb(*container, "toon", 0.5f);
    ASSERT_EQ(shaded.width, kWidth);
    // Toon shading puts every lit pixel on a step of the ramp: a few colours, where the smoothly lit
    // limb has hundreds.
    auto colours = [](const support::FramePng& frame) {
        std::vector<uint32_t> seen(frame.pixels);
        std::sort(seen.begin(), seen.end());
        return std::unique(seen.begin(), seen.end()) - seen.begin();
    };
    EXPECT_LT(colours(shaded), 8);
    EXPECT_GT(colours(inked), 100);
    EXPECT_TRUE(support::MatchesStoredFrame(shaded, kFrames / "toon-limb.png"));
    EXPECT_EQ(traceLog.Text(), "");
}

TEST_F(Z3dCaptureTest, ASkinnedQuadFromAColladaFileMatchesTheStoredFrame) {
    std::filesystem::create_directories(folder / "user" / "models" / "textures");
    std::filesystem::copy_file(kFrames / "skinned-quad.dae", folder / "user" / "models" / "quad.dae");
    // A checker of ruby and gold, four by four, in the textures folder beside the document.
    support::FramePng checker;
    checker.width = checker.height = 4;
    for (int i = 0; i < 16; ++i)
        checker.pixels.push_back((i / 4 + i % 4) % 2 ? 0xFFE8B64Cu : 0xFF9B1B30u);
    ASSERT_TRUE(checker.Write((folder / "user" / "models" / "textures" / "checker.png").string()));
    std::shared_ptr<TContainerFile> container = TContainerFile::Load("user:models/quad.dae", true);
    ASSERT_TRUE(container);
    ASSERT_EQ(container->GetLoadState(), kLoaded) << traceLog.Text();
    std::shared_ptr<TModel> quad = container->FindModel("Scene");
    std::shared_ptr<TAnimation> turn = container->FindAnimation("animation");
    ASSERT_TRUE(quad && turn);

    // Half way between its two keys the right edge has turned by 45 degrees about the right joint.
    std::shared_ptr<TCameraImpl> camera = CreateCamera("front");
    camera->SetMatrix(LookAt(TVec3(0.2f, 0.1f, -2.6f), TVec3(0.2f, 0.1f, 0)));
    LightScene();
    auto instance = std::make_shared<TAnimationInstance>(turn, TClock::Create());
    instance->SetTime(0.25f);
    const support::FramePng frame =
        Frame(*camera, 0xFF101018u, [&] { quad->Draw(quad->GetMeshDataList(), {instance}, TMat4()); });
    ASSERT_EQ(frame.width, kWidth);
    EXPECT_EQ(traceLog.Text(), "");
    // Both colours of the texture show, lit.
    const auto ruby = std::count_if(frame.pixels.begin(), frame.pixels.end(), [](uint32_t p) {
        return Channel(p, 16) > 60 && Channel(p, 16) > 2 * Channel(p, 8);
    });
    const auto gold = std::count_if(frame.pixels.begin(), frame.pixels.end(), [](uint32_t p) {
        return Channel(p, 8) > 80 && Channel(p, 16) > Channel(p, 8) && Channel(p, 8) > 2 * Channel(p, 0);
    });
    EXPECT_GT(ruby, 1000);
    EXPECT_GT(gold, 1000);
    EXPECT_TRUE(support::MatchesStoredFrame(frame, kFrames / "skinned-quad.png"));
}
