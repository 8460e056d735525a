// An animation and its sheet drawn through the renderer on the OpenGL device (headless: SDL's
// offscreen driver): every frame, mirrored and not, captured and compared with the stored frame
// tests/data/sprite/animation-frames.png; the alpha hit test on its pixels; and the same animation
// packed on an atlas drawing the same pixels. TS_UPDATE_FRAMES=1 rewrites the stored frame.
#include "game/driver/FramePng.h"
#include "support/TexturePixels.h"
#include "tests/support/TGlTestWindow.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"

#include "core/base/TEngineServices.h"
#include "core/files/FilePaths.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureAtlasData.h"
#include "core/render/TexturePixelOwner.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "core/sprite/TSprite.h"
#include "platform/gl/TGlDevice.h"
#include "tests/support/TGlTestWindow.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <functional>

using namespace TS50;

namespace {

constexpr int kWidth = 256;
constexpr int kHeight = 128;
constexpr int kFrames = 4;
constexpr int kFrameSize = 24;

const std::filesystem::path kStoredFrame =
    std::filesystem::path(TS_SOURCE_DIR) / "tests" / "data" / "sprite" / "animation-frames.png";

// Four 24 x 24 frames side by side: a disc in a colour of its own, transparent around it, with a
// bright square off its centre so that turns and mirrors show.
std::vector<uint32_t> Sheet() {
    const uint32_t colours[kFrames] = {0xFFD04040u, 0xFF40C060u, 0xFF4060E0u, 0xFFE0C040u};
    std::vector<uint32_t> pixels;
    for (int y = 0; y < kFrameSize; ++y)
        for (int x = 0; x < kFrameSize * kFrames; ++x) {
            const int frame = x / kFrameSize, fx = x % kFrameSize;
            const float dx = fx - 11.5f, dy = y - 11.5f;
            uint32_t pixel = 0;
            if (dx * dx + dy * dy <= 110.0f) pixel = colours[frame];
            if (fx >= 14 && fx < 19 && y >= 5 && y < 10) pixel = 0xFFFFFFFFu;
            pixels.push_back(pixel);
        }
    return pixels;
}

class AnimationCaptureTest : public ::testing::Test {
protected:
    void SetUp() override {
        SDL_Window* window = support::TGlTestWindow::Open("sprite test", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        RegisterCurrentThread();
        folder.MountEngineFolders();
        ClearFileIndex(); // paths resolved for an earlier test's folder
        std::filesystem::create_directories(folder / "user/anims");
        ClearSettings();
        device = std::make_shared<TGlDevice>(window);
        ASSERT_TRUE(device->IsValid()) << device->GetError();
        renderer = rig.Start(device, kWidth, kHeight);
        ASSERT_NE(renderer, nullptr);
        manager = std::make_unique<TAssetManager>();
        TEngineServices::Get().atlasAnimations.Bind(&animatedTextures);
        TEngineServices::Get().frameTextures.Bind(&animatedTextures);

        const std::vector<uint32_t> sheet = Sheet();
        ASSERT_TRUE(SavePng("user:anims/gems.png", kFrameSize * kFrames, kFrameSize, kFrameSize * kFrames * 4,
                            reinterpret_cast<const unsigned char*>(sheet.data())));
        std::ofstream(folder / "user" / "anims" / "gems.xml")
            << "<sequence name='gems'><img name='gems.png'/><framelist>"
               "<frame x='0' y='0' w='24' h='24' regx='12' regy='12'/>"
               "<frame x='24' y='0' w='24' h='24'/>"
               "<frame x='48' y='0' w='24' h='24' regx='0' regy='0' alpha='0.5'/>"
               "<frame x='72' y='0' w='24' h='24' regx='12' regy='12' xform='0 1 -1 0 0 0'/>"
               "</framelist></sequence>";
    }

    void TearDown() override {
        TEngineServices::Get().atlasAnimations.Unbind(&animatedTextures);
        TEngineServices::Get().frameTextures.Unbind(&animatedTextures);
        manager.reset();
        rig.Stop();
        device.reset();
        ClearSettings();
    }

    // One frame drawn through the renderer and read back through its capture path.
    FramePng Capture(const std::function<void()>& draw) {
        FramePng frame;
        std::shared_ptr<TTexture> target =
            TTexture::CreateEmpty(kWidth, kHeight, false, TTextureKind::kDynamic);
        renderer->SetCaptureTexture(target);
        EXPECT_TRUE(renderer->GetCaptureTexture());
        EXPECT_TRUE(renderer->BeginDraw());
        device->Clear(Gfx::CLEAR_TARGET, 0xFF303030u, 1.0f, 0);
        EXPECT_TRUE(renderer->Begin2d());
        draw();
        renderer->End2d();
        renderer->EndDraw();
        frame.pixels = support::ReadTexturePixels(*target);
        if (frame.pixels.empty())
            ADD_FAILURE() << "capture unreadable";
        else
            frame.width = kWidth, frame.height = kHeight;
        return frame;
    }

    // Frames 0..3 along a row, then mirrored along a second row.
    static void DrawFrames(TAnimatedTexture& texture) {
        for (int row = 0; row < 2; ++row)
            for (int i = 0; i < kFrames; ++i) {
                texture.SetFrame(i);
                texture.Draw(TDrawState(TVec2(40.0f + 56 * i, 36.0f + 56 * row), 1.0f, 1.0f,
                                        row ? TDrawState::kMirrorX : 0));
            }
    }

    support::TTestFolder folder{"sprites"};
    support::TTraceLogCapture traceLog{folder / "log"};
    support::TRendererRig rig;
    TAnimatedTextureLink animatedTextures;
    std::shared_ptr<TGlDevice> device;
    TRenderer* renderer = nullptr;
    std::unique_ptr<TAssetManager> manager;
};

} // namespace

TEST_F(AnimationCaptureTest, FramesMatchTheStoredCaptureAndTheirAtlasCopyDrawsTheSame) {
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get("user:anims/gems.xml", true);
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->GetLoadState(), kLoaded);
    const FramePng frame = Capture([&] { DrawFrames(*texture); });

    if (const char* update = std::getenv("TS_UPDATE_FRAMES"); update && *update == '1') {
        ASSERT_TRUE(frame.Write(kStoredFrame.string()));
        GTEST_SKIP() << "stored frame rewritten: " << kStoredFrame;
    }
    FramePng stored;
    ASSERT_TRUE(stored.Read(kStoredFrame.string())) << "no stored frame; run with TS_UPDATE_FRAMES=1";
    EXPECT_EQ(frame.DifferenceFrom(stored), "");

    // The atlas finds the animation by its name and packs its frames; the animation then draws from
    // the atlas page.
    auto atlas = TTextureAtlas::Create("");
    atlas->AddFile("user:anims/gems.xml");
    atlas->Close(true);
    ASSERT_EQ(atlas->GetLoadState(), kLoaded);
    std::shared_ptr<TAnimatedTexture> packed = TAnimatedTexture::FindRegistered("user:anims/gems.xml");
    ASSERT_TRUE(packed);
    ASSERT_NE(packed, texture);
    packed->SetFrame(2);
    auto proxy = std::dynamic_pointer_cast<TProxyTexture>(packed->GetCurrentFrameTexture());
    ASSERT_TRUE(proxy);
    const auto& pages = atlas->GetData().pages;
    EXPECT_TRUE(std::any_of(pages.begin(), pages.end(), [&](const auto& page) {
        return static_cast<const TTexture*>(page.get()) == proxy->GetSource().get();
    })) << "drawn from the atlas";
    EXPECT_EQ(Capture([&] { DrawFrames(*packed); }).DifferenceFrom(stored), "");
}

TEST_F(AnimationCaptureTest, AlphaHitTestReadsTheDrawnPixel) {
    std::shared_ptr<TAnimatedTexture> texture = TAnimatedTexture::Get("user:anims/gems.xml", true);
    auto sprite = TSprite::Create(0, texture);
    sprite->GetDrawState() = TDrawState(TVec2(100, 60), 1.0f, 1.0f, 0);
    const TDrawState identity(TVec2(0, 0), 1.0f, 1.0f, 0);
    texture->SetFrame(0); // registered at its centre: the frame covers (88, 48)-(112, 72)
    EXPECT_TRUE(sprite->HitTest(100, 60, identity, 128)) << "inside the disc";
    EXPECT_FALSE(sprite->HitTest(89, 49, identity, 128)) << "a transparent corner";
    EXPECT_TRUE(sprite->HitTest(89, 49, identity, -1)) << "inside the bounds";
    EXPECT_TRUE(sprite->HitTest(103, 55, identity, 255)) << "the white square is opaque";

    // A half-transparent frame: alpha blending into the transparent probe leaves 0.5 * 0.5.
    texture->SetFrame(2); // registered at its top-left corner: covers (100, 60)-(124, 84)
    sprite->GetDrawState().flags = TDrawState::kOriginAtPivot;
    EXPECT_TRUE(sprite->HitTest(112, 72, identity, 60));
    EXPECT_FALSE(sprite->HitTest(112, 72, identity, 70));
}
