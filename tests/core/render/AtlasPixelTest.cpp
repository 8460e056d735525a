// An atlas of generated images and an animation with repeated frames, drawn through the renderer on
// the OpenGL device (headless: SDL's offscreen driver): every proxy shows exactly its source image,
// before and after a device loss.
#include "AtlasTestSupport.h"

#include "core/render/TDrawState.h"
#include "core/render/TRendererState.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlasData.h"
#include "platform/gl/TGlDevice.h"
#include "tests/support/TGlTestWindow.h"

#include <SDL2/SDL.h>

#include <cstring>

using namespace TS50;
using namespace TS50::testing;

namespace {

// The back buffer, the capture target and the copied pixel vector all use this size, so a pixel's
// index is y * kScreenWidth + x. StartEngine in the base fixture gives the renderer the same 800 x
// 600.
constexpr int kScreenWidth = 800;
constexpr int kScreenHeight = 600;

class AtlasPixelTest : public AtlasTest {
protected:
    // The steps depend on each other: the device is built on the window, and the engine starts
    // only on a device that reports itself valid. The loader thread is asked for because the test
    // closes its atlas with a queued build.
    void SetUp() override {
        SDL_Window* window = support::TGlTestWindow::Open("atlas test", kScreenWidth, kScreenHeight);
        ASSERT_NE(window, nullptr);
        device = std::make_shared<TGlDevice>(window);
        ASSERT_TRUE(device->IsValid()) << device->GetError();
        StartEngine(device, true);
    }

    // The engine goes down first, while this fixture still holds its reference to the device, so
    // that the renderer and textures can let go of their device objects. The fixture's own
    // reference is dropped last.
    void TearDown() override {
        AtlasTest::TearDown();
        device.reset();
    }

    // Draws every texture with its top-left corner at its cell and reads the screen back.
    std::vector<uint32_t>
    DrawAndCapture(const std::vector<std::pair<std::shared_ptr<TTexture>, TVec2>>& items) {
        std::vector<uint32_t> pixels(static_cast<size_t>(kScreenWidth) * kScreenHeight);
        EXPECT_TRUE(renderer->BeginDraw());
        device->Clear(Gfx::CLEAR_TARGET, 0xFF000000u, 1.0f, 0);
        EXPECT_TRUE(renderer->Begin2d());
        for (const auto& [texture, at] : items) {
            // The state is built in pivot mode and the origin is then set to (0, 0), which makes
            // the given position the top-left corner. With another origin each image would land
            // beside its cell and every comparison would be shifted.
            TDrawState state(at, 1.0f, 1.0f, TDrawState::kOriginAtPivot);
            state.origin = TVec2(0, 0);
            texture->Draw(state);
        }
        renderer->End2d();
        renderer->EndDraw();

        std::shared_ptr<TGfxTexture> target;
        // The target has the screen's size and the 32-bit ARGB layout of the source images, so
        // captured pixels can be compared as whole words without conversion.
        EXPECT_EQ(device->CreateTexture(kScreenWidth, kScreenHeight, 1, 0, Gfx::FMT_A8R8G8B8,
                                        Gfx::POOL_MANAGED, target),
                  Gfx::OK);
        EXPECT_TRUE(renderer->GetImpl().CaptureBackBuffer(target, kScreenWidth, kScreenHeight));
        TGfxLockedRect locked;
        EXPECT_EQ(target->LockRect(0, locked, nullptr, Gfx::LOCK_READONLY), Gfx::OK);
        // Rows are copied one by one because the locked surface may have a pitch larger than the
        // 3200 bytes (800 * 4) that a row takes in the vector.
        for (int y = 0; y < kScreenHeight; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * kScreenWidth],
                        static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                        kScreenWidth * 4u);
        target->UnlockRect(0);
        return pixels;
    }

    // Pixels of the screen area at (x, y) that differ from the source rectangle of the image.
    int CountWrongPixels(const std::vector<uint32_t>& screen, TVec2 at, const Image& image,
                         const TRect& source) {
        int wrong = 0;
        const int x0 = static_cast<int>(at.x), y0 = static_cast<int>(at.y);
        for (int y = source.top; y < source.bottom; ++y)
            for (int x = source.left; x < source.right; ++x) {
                // Subtracting source.left and source.top turns sheet coordinates into offsets from
                // the cell. For frame 1, with source (20, 0, 36, 30) drawn at (80, 160), sheet
                // pixel (25, 3) is expected at screen (85, 163), index 163 * 800 + 85 = 130485.
                const uint32_t shown = screen[(y0 + y - source.top) * kScreenWidth + x0 + x - source.left];
                // The top byte is masked off on both sides, so alpha in the back buffer has no say
                // in the result.
                if ((shown & 0xFFFFFFu) != (image.pixels[y * image.width + x] & 0xFFFFFFu)) ++wrong;
            }
        return wrong;
    }

    std::shared_ptr<TGlDevice> device;
};

TEST_F(AtlasPixelTest, EveryProxyShowsItsImageAlsoAfterADeviceLoss) {
    // Pairs the name a proxy is found under with the pixels it must show. The image name is the
    // key into the fixture's images map and has no "user:" prefix; several entries may name the
    // same sheet with different rectangles.
    struct Shown {
        std::string proxyName;
        std::string imageName;
        TRect source;
    };
    std::vector<Shown> shown;
    auto atlas = TTextureAtlas::Create("");
    // Twenty images, half of them taller than wide so that the packer turns some.
    for (int i = 0; i < 20; ++i) {
        // Here a runs within 9..49 and b within 5..27. Image 0 has a = 9 and b = 5 and becomes 9 x
        // 5; image 1 has a = 16 and b = 18 and becomes 16 x 21. The extra 3 keeps odd images
        // strictly taller than wide, even if a and b were equal.
        const int a = 9 + (i * 7) % 41, b = 5 + (i * 13) % 23;
        const int width = i % 2 ? std::min(a, b) : std::max(a, b);
        const int height = i % 2 ? std::max(a, b) + 3 : std::min(a, b);
        const std::string name = "image" + std::to_string(i) + ".png";
        WriteImage(name, width, height, static_cast<uint32_t>(100 + i));
        atlas->AddFile(str(("user:" + name).c_str()));
        shown.push_back({"user:" + name, name, TRect(0, 0, width, height)});
    }
    // An animation whose frames 3 and 5 repeat frames 1 and 0.
    WriteImage("sheet.png", 60, 34, 7);
    const std::vector<TRect> frames = {TRect(0, 0, 20, 34),  TRect(20, 0, 36, 30),  TRect(36, 2, 60, 20),
                                       TRect(20, 0, 36, 30), TRect(36, 20, 59, 34), TRect(0, 0, 20, 34)};
    AddAnimation("spin.xml", "sheet.png", frames);
    atlas->AddFile("user:spin.xml");
    // Frames are looked up as "user:spin.xml[0]" to "user:spin.xml[5]". A repeated frame still
    // needs a proxy under its own index, whatever the atlas does with the shared pixels.
    for (size_t k = 0; k < frames.size(); ++k)
        shown.push_back({"user:spin.xml[" + std::to_string(k) + "]", "sheet.png", frames[k]});

    atlas->Close(false);
    atlas->Close(true); // a second close does nothing; wait for the queued build instead
    if (atlas->GetLoadState() == kNotLoaded) atlas->EnsureLoaded();
    ASSERT_EQ(atlas->GetLoadState(), kLoaded);
    EXPECT_EQ(atlas->GetProgress(), 1.0f);

    std::vector<std::pair<std::shared_ptr<TTexture>, TVec2>> items;
    int rotated = 0;
    for (size_t i = 0; i < shown.size(); ++i) {
        auto proxy = FindProxy(shown[i].proxyName);
        ASSERT_TRUE(proxy) << shown[i].proxyName;
        rotated += proxy->IsRotated() ? 1 : 0;
        // Ten cells of 80 pixels fill the 800-pixel width, and no image exceeds 49 x 52, so
        // neighbours cannot overlap. Item 21 goes to column 1, row 2, at (80, 160).
        items.emplace_back(proxy, TVec2(static_cast<float>(i % 10 * 80), static_cast<float>(i / 10 * 80)));
    }
    // Without at least one turned image the pixel comparison would say nothing about the rotated
    // texture coordinates.
    EXPECT_GT(rotated, 0) << "some images are stored turned";
    EXPECT_LT(atlas->GetData().pages.size(), 3u);

    auto check = [&](const char* when) {
        const std::vector<uint32_t> screen = DrawAndCapture(items);
        for (size_t i = 0; i < shown.size(); ++i)
            EXPECT_EQ(CountWrongPixels(screen, items[i].second, images[shown[i].imageName], shown[i].source),
                      0)
                << shown[i].proxyName << " " << when;
    };
    check("after the build");
    // The two callbacks drop and restore the manager's assets around the loss. The items keep the
    // same proxy objects, so the second check shows that existing references draw correctly again
    // without a new lookup.
    renderer->SimulateDeviceLoss([&] { manager->ReleaseAll(); }, [&] { manager->RestoreAll(); });
    check("after a device loss");
}

} // namespace
