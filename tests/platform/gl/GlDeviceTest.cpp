// Pixels drawn by the back end on the OpenGL device (headless: SDL's offscreen driver), read back
// through the back end's own capture path.
#include "core/render/TRendererImpl.h"
#include "platform/gl/TGlDevice.h"
#include "platform/gl/TGlTexture.h"
#include "tests/platform/record/GfxTestTextures.h"
#include "tests/support/TGlTestWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <thread>

using namespace TS50;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 32;

struct Vertex2d {
    float x, y, z;
    uint32_t color;
    float u, v;
};

struct ScreenVertex {
    float x, y, z, rhw;
    uint32_t color;
    float u, v;
};

uint32_t Rgb(uint32_t argb) {
    return argb & 0xFFFFFF;
}

class GlDeviceTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Mesa gives deleted names out again only when asked to (other drivers do it anyway): the
        // device must not take a new object for the old one that had its name. Read when the
        // context is made.
        setenv("force_gl_names_reuse", "true", 0);
        window = support::TGlTestWindow::Open("gl device test", kWidth, kHeight);
        ASSERT_NE(window, nullptr);
        device = std::make_shared<TGlDevice>(window);
        ASSERT_TRUE(device->IsValid()) << device->GetError();
        impl = std::make_unique<TRendererImpl>(device);
        impl->SetScreenSize(kWidth, kHeight);
    }

    void TearDown() override {
        impl.reset();
        device.reset();
    }

    // A frame in 2D: cleared to the colour, the 2D states and projection, a plain 2D effect.
    void BeginFrame(uint32_t clearColor) {
        ASSERT_TRUE(impl->BeginScene());
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, clearColor, 1.0f, 0);
        Begin2d();
    }

    void Begin2d() {
        impl->Begin2dStates();
        impl->SetTransform(Gfx::TS_WORLD, TGfxMatrix{});
        impl->SetTransform(Gfx::TS_VIEW, TGfxMatrix{});
        impl->SetOrthoProjection(0.0f, 1.0f);
        Effect(0);
        impl->SetTexture(nullptr);
    }

    // blendMode: the number effects store.
    void Effect(int blendMode, bool alphaTest = true) {
        impl->SetFilter(kFilterLinear);
        impl->SetAddressMode(kAddressClamp, kAddressClamp, 0);
        impl->SetBlendMode(static_cast<TBlendMode>(blendMode));
        impl->SetBlendSwitch(true);
        impl->SetAlphaWrite(true);
        impl->SetAlphaTest(alphaTest ? 1 : 0);
        impl->SetCullMode(kCullNone);
        impl->SetDepthTest(false);
        impl->SetDepthWrite(false);
    }

    void Quad(float left, float top, float right, float bottom, uint32_t color) {
        const Vertex2d v[4] = {{left, top, 0.1f, color, 0, 0},
                               {right, top, 0.1f, color, 1, 0},
                               {right, bottom, 0.1f, color, 1, 1},
                               {left, bottom, 0.1f, color, 0, 1}};
        impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, v, 4);
    }

    // The back buffer as the engine's capture path copies it.
    std::vector<uint32_t> Capture() {
        impl->EndScene();
        std::shared_ptr<TGfxTexture> target;
        EXPECT_EQ(device->CreateTexture(kWidth, kHeight, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, target),
                  Gfx::OK);
        EXPECT_TRUE(impl->CaptureBackBuffer(target, kWidth, kHeight));
        return ReadTexture(*target, kWidth, kHeight);
    }

    // A 16x8 render target cleared to the colour with one red pixel at (3, 2), drawn through the
    // back end; answers the device's texture (null on failure).
    std::shared_ptr<TGfxTexture> DrawTarget(uint32_t clearColor, std::shared_ptr<TTexture>& texture) {
        std::shared_ptr<TGfxTexture> target;
        EXPECT_EQ(device->CreateTexture(16, 8, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8,
                                        Gfx::POOL_DEFAULT, target),
                  Gfx::OK);
        if (!target) return nullptr;
        texture = textures.Make(target, 16, 8, true);
        if (!impl->BeginRenderTarget(texture)) return nullptr;
        device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, clearColor, 1.0f, 0);
        Begin2d();
        Effect(1, false);
        Quad(3, 2, 4, 3, 0xFFFF0000);
        impl->EndRenderTarget();
        return target;
    }

    // A render target's pixels, copied out as the engine reads one back.
    std::vector<uint32_t> ReadTarget(TGfxTexture& target, int width, int height) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        std::shared_ptr<TGfxSurface> level;
        EXPECT_EQ(target.GetSurfaceLevel(0, level), Gfx::OK);
        std::shared_ptr<TGfxSurface> copy;
        EXPECT_EQ(device->CreateOffscreenPlainSurface(static_cast<uint32_t>(width),
                                                      static_cast<uint32_t>(height), Gfx::FMT_A8R8G8B8,
                                                      Gfx::POOL_SYSTEMMEM, copy),
                  Gfx::OK);
        if (!level || !copy || device->GetRenderTargetData(level, copy) != Gfx::OK) return pixels;
        TGfxLockedRect locked;
        EXPECT_EQ(copy->LockRect(locked, nullptr, Gfx::LOCK_READONLY), Gfx::OK);
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * width],
                        static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                        width * 4u);
        copy->UnlockRect();
        return pixels;
    }

    static std::vector<uint32_t> ReadTexture(TGfxTexture& texture, int width, int height) {
        std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
        TGfxLockedRect locked;
        EXPECT_EQ(texture.LockRect(0, locked, nullptr, Gfx::LOCK_READONLY), Gfx::OK);
        for (int y = 0; y < height; ++y)
            std::memcpy(&pixels[static_cast<size_t>(y) * width],
                        static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch,
                        width * 4u);
        texture.UnlockRect(0);
        return pixels;
    }

    SDL_Window* window = nullptr;
    std::shared_ptr<TGlDevice> device;
    std::unique_ptr<TRendererImpl> impl;
    GfxTestTextures textures;
};

} // namespace

TEST_F(GlDeviceTest, UnitQuadLightsExactlyOnePixel) {
    const struct { int x, y; } cases[] = {{0, 0}, {kWidth - 1, kHeight - 1}, {5, 3}};
    for (const auto& c : cases) {
        BeginFrame(0xFF000000);
        Quad(static_cast<float>(c.x), static_cast<float>(c.y), c.x + 1.0f, c.y + 1.0f, 0xFFFFFFFF);
        const std::vector<uint32_t> pixels = Capture();
        for (int y = 0; y < kHeight; ++y) {
            for (int x = 0; x < kWidth; ++x) {
                const uint32_t expected = x == c.x && y == c.y ? 0xFFFFFF : 0;
                ASSERT_EQ(Rgb(pixels[y * kWidth + x]), expected)
                    << "quad at " << c.x << "," << c.y << " pixel " << x << "," << y;
            }
        }
    }
}

TEST_F(GlDeviceTest, PretransformedVerticesHavePixelCentresOnWholeNumbers) {
    BeginFrame(0xFF000000);
    const ScreenVertex v[4] = {{-0.5f, -0.5f, 0.1f, 1, 0xFF00FF00, 0, 0},
                               {0.5f, -0.5f, 0.1f, 1, 0xFF00FF00, 1, 0},
                               {0.5f, 0.5f, 0.1f, 1, 0xFF00FF00, 1, 1},
                               {-0.5f, 0.5f, 0.1f, 1, 0xFF00FF00, 0, 1}};
    impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::kScreenVertex, v, 4);
    const std::vector<uint32_t> pixels = Capture();
    for (int i = 0; i < kWidth * kHeight; ++i)
        ASSERT_EQ(Rgb(pixels[i]), i == 0 ? 0x00FF00u : 0u) << "pixel " << i % kWidth << "," << i / kWidth;
}

TEST_F(GlDeviceTest, TexturedQuadMapsTexelToPixelWithoutBlur) {
    // Made and filled on another thread, as the loader does; the device sends it to GL when it is drawn.
    std::shared_ptr<TGfxTexture> pixels;
    auto texel = [](int x, int y) { return 0xFF000000u | (x * 60u) << 16 | (y * 60u) << 8 | (x + y) * 30u; };
    std::thread loader([&] {
        ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels), Gfx::OK);
        TGfxLockedRect locked;
        ASSERT_EQ(pixels->LockRect(0, locked, nullptr, 0), Gfx::OK);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 4; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                    texel(x, y);
        pixels->UnlockRect(0);
    });
    loader.join();
    ASSERT_TRUE(pixels);

    BeginFrame(0xFF000000);
    impl->SetTexture(textures.Make(pixels, 4, 4));
    Quad(10, 5, 14, 9, 0xFFFFFFFF);
    const std::vector<uint32_t> screen = Capture();
    for (int y = 0; y < 4; ++y)
        for (int x = 0; x < 4; ++x)
            EXPECT_EQ(Rgb(screen[(5 + y) * kWidth + 10 + x]), Rgb(texel(x, y))) << "texel " << x << "," << y;
    EXPECT_EQ(Rgb(screen[5 * kWidth + 9]), 0u);
    EXPECT_EQ(Rgb(screen[9 * kWidth + 10]), 0u);
}

struct BlendPixelCase {
    int mode;
    bool alphaTest;
    uint32_t source; // vertex colour, 0xAARRGGBB
};

// The background and the blended result per channel, with the factors of each mode.
int Expected(int mode, bool alphaTest, uint32_t source, uint32_t background, int shift) {
    const double s = (source >> shift & 0xFF) / 255.0;
    const double d = (background >> shift & 0xFF) / 255.0;
    const double a = (source >> 24) / 255.0;
    double out = d;
    const bool discarded =
        alphaTest && (mode == 0 || mode == 2 || mode == 4 || mode == 6) && (source >> 24) == 0;
    if (!discarded) {
        switch (mode) {
        case 0:
        case 6:
            out = s * a + d * (1 - a);
            break;
        case 1:
        case 5:
            out = s;
            break;
        case 2:
            out = std::min(1.0, s * a + d);
            break;
        case 3:
            out = d * (1 - s);
            break;
        case 4:
            out = d * s;
            break;
        }
    }
    return static_cast<int>(std::lround(out * 255.0));
}

TEST_F(GlDeviceTest, BlendModesAndAlphaTestGiveTheTabledPixel) {
    const uint32_t background = 0xFF4080C0;
    const BlendPixelCase cases[] = {
        {0, true, 0x80C86432},  {1, false, 0x80C86432}, {2, true, 0x80C86432},  {3, true, 0x80C86432},
        {4, true, 0x80C86432},  {5, false, 0x80C86432}, {6, true, 0x80C86432},  {4, true, 0x00C86432},
        {4, false, 0x00C86432}, {2, true, 0x01FFFFFF},  {0, false, 0x00FFFFFF},
    };
    for (const BlendPixelCase& c : cases) {
        BeginFrame(background);
        Effect(c.mode, c.alphaTest);
        Quad(2, 2, 6, 6, c.source);
        const uint32_t pixel = Capture()[3 * kWidth + 3];
        for (int shift : {16, 8, 0}) {
            EXPECT_NEAR(static_cast<int>(pixel >> shift & 0xFF),
                        Expected(c.mode, c.alphaTest, c.source, background, shift), 1)
                << "mode " << c.mode << " alpha test " << c.alphaTest << " source " << std::hex << c.source
                << " channel shift " << std::dec << shift;
        }
    }
}

TEST_F(GlDeviceTest, RenderToTextureAndReadItBack) {
    std::shared_ptr<TTexture> texture;
    const std::shared_ptr<TGfxTexture> target = DrawTarget(0xFF0000FF, texture);
    ASSERT_NE(target, nullptr);
    EXPECT_TRUE(impl->IsTargetScreen());
    const std::vector<uint32_t> pixels = ReadTarget(*target, 16, 8);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x)
            EXPECT_EQ(pixels[y * 16 + x], x == 3 && y == 2 ? 0xFFFF0000u : 0xFF0000FFu) << x << "," << y;

    // Drawn onto the screen, the target keeps its row order.
    BeginFrame(0xFF000000);
    Effect(1, false);
    impl->SetFilter(kFilterPoint);
    impl->SetTexture(texture);
    Quad(20, 10, 36, 18, 0xFFFFFFFF);
    const std::vector<uint32_t> screen = Capture();
    EXPECT_EQ(Rgb(screen[12 * kWidth + 23]), 0xFF0000u);
    EXPECT_EQ(Rgb(screen[10 * kWidth + 20]), 0x0000FFu);
    EXPECT_EQ(Rgb(screen[17 * kWidth + 23]), 0x0000FFu);
}

TEST_F(GlDeviceTest, AClearTakesTheColourWriteMask) {
    std::shared_ptr<TTexture> texture;
    const std::shared_ptr<TGfxTexture> target = DrawTarget(0x80000000, texture);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(impl->BeginRenderTarget(texture));
    device->SetRenderState(Gfx::RS_COLORWRITEENABLE, 0x7);
    device->Clear(Gfx::CLEAR_TARGET, 0xFF445566, 1.0f, 0);
    device->SetRenderState(Gfx::RS_COLORWRITEENABLE, 0xF);
    impl->EndRenderTarget();
    // The colour cleared, the alpha kept.
    EXPECT_EQ(ReadTarget(*target, 16, 8)[0], 0x80445566u);
}

TEST_F(GlDeviceTest, DrawingIsIdenticalAfterASimulatedLoss) {
    std::shared_ptr<TGfxTexture> pixels;
    ASSERT_EQ(device->CreateTexture(2, 2, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels), Gfx::OK);
    TGfxLockedRect locked;
    ASSERT_EQ(pixels->LockRect(0, locked, nullptr, 0), Gfx::OK);
    const uint32_t texels[4] = {0xFFFF0000, 0x8000FF00, 0xFF0000FF, 0x40FFFFFF};
    for (int y = 0; y < 2; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, texels + 2 * y, 8);
    pixels->UnlockRect(0);
    const auto texture = textures.Make(pixels, 2, 2);

    auto scene = [&] {
        BeginFrame(0xFF204060);
        impl->SetTexture(texture);
        impl->SetFilter(kFilterPoint);
        Quad(4, 4, 12, 12, 0xFFFFFFFF);
        impl->SetTexture(nullptr);
        Effect(2);
        Quad(8, 8, 20, 16, 0x80FF8000);
        Effect(4);
        Quad(0, 20, 30, 30, 0xFF80FF80);
        return Capture();
    };
    const std::vector<uint32_t> before = scene();
    impl->SimulateDeviceLoss();
    EXPECT_FALSE(device->IsLost());
    const std::vector<uint32_t> after = scene();
    EXPECT_EQ(before, after);
    EXPECT_NE(Rgb(before[10 * kWidth + 10]), Rgb(before[0])); // the scene drew something
}

TEST_F(GlDeviceTest, LostDeviceRefusesScenesUntilReset) {
    device->SimulateLoss();
    EXPECT_FALSE(impl->BeginScene());
    EXPECT_TRUE(impl->IsDeviceLost());
    device->Reset();
    impl->OnDeviceEvent(kDeviceResetBegin);
    impl->OnDeviceEvent(kDeviceResetDone);
    EXPECT_TRUE(impl->BeginScene());
    impl->EndScene();
}

TEST_F(GlDeviceTest, CullingKeepsClockwiseTrianglesOnScreenAndInTargets) {
    std::shared_ptr<TGfxTexture> target;
    ASSERT_EQ(device->CreateTexture(16, 8, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT,
                                    target),
              Gfx::OK);
    const auto texture = textures.Make(target, 16, 8, true);
    // Clockwise on screen (y down): right, then down.
    const Vertex2d clockwise[4] = {{0, 0, 0.1f, 0xFFFFFFFF, 0, 0},
                                   {4, 0, 0.1f, 0xFFFFFFFF, 0, 0},
                                   {4, 4, 0.1f, 0xFFFFFFFF, 0, 0},
                                   {0, 4, 0.1f, 0xFFFFFFFF, 0, 0}};
    const Vertex2d counter[4] = {clockwise[0], clockwise[3], clockwise[2], clockwise[1]};
    const struct {
        TCullMode cull;
        bool clockwiseDrawn;
        bool counterDrawn;
    } cases[] = {
        {kCullNone, true, true}, {kCullClockwise, false, true}, {kCullCounterClockwise, true, false}};
    for (bool intoTarget : {false, true}) {
        for (const auto& c : cases) {
            bool drawn[2];
            for (int which = 0; which < 2; ++which) {
                uint32_t pixel = 0;
                if (intoTarget) {
                    ASSERT_TRUE(impl->BeginRenderTarget(texture));
                    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
                } else {
                    BeginFrame(0xFF000000);
                }
                Begin2d();
                Effect(1, false);
                impl->SetCullMode(c.cull);
                impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex,
                                     which ? counter : clockwise, 4);
                if (intoTarget) {
                    impl->EndRenderTarget();
                    std::shared_ptr<TGfxSurface> level;
                    std::shared_ptr<TGfxSurface> copy;
                    target->GetSurfaceLevel(0, level);
                    device->CreateOffscreenPlainSurface(16, 8, Gfx::FMT_A8R8G8B8, Gfx::POOL_SYSTEMMEM, copy);
                    ASSERT_EQ(device->GetRenderTargetData(level, copy), Gfx::OK);
                    TGfxLockedRect locked;
                    copy->LockRect(locked, nullptr, Gfx::LOCK_READONLY);
                    pixel =
                        reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + 2 * locked.pitch)[2];
                    copy->UnlockRect();
                } else {
                    pixel = Capture()[2 * kWidth + 2];
                }
                drawn[which] = Rgb(pixel) == 0xFFFFFF;
            }
            EXPECT_EQ(drawn[0], c.clockwiseDrawn)
                << "cull " << c.cull << (intoTarget ? " into a target" : " on screen");
            EXPECT_EQ(drawn[1], c.counterDrawn)
                << "cull " << c.cull << (intoTarget ? " into a target" : " on screen");
        }
    }
}

TEST_F(GlDeviceTest, DepthRunsFromZeroToOne) {
    BeginFrame(0xFF000000);
    Effect(1, false);
    impl->SetDepthTest(true);
    impl->SetDepthWrite(true);
    auto quadAt = [&](float z, uint32_t color) {
        const Vertex2d v[4] = {
            {0, 0, z, color, 0, 0}, {8, 0, z, color, 0, 0}, {8, 8, z, color, 0, 0}, {0, 8, z, color, 0, 0}};
        impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, v, 4);
    };
    quadAt(0.5f, 0xFFFF0000);
    quadAt(0.7f, 0xFF00FF00); // behind: hidden
    quadAt(0.5f, 0xFF0000FF); // equal depth passes LESSEQUAL
    quadAt(0.9999f, 0xFFFFFFFF);
    EXPECT_EQ(Rgb(Capture()[4 * kWidth + 4]), 0x0000FFu);

    BeginFrame(0xFF000000);
    Effect(1, false);
    impl->SetDepthTest(true);
    impl->SetDepthWrite(true);
    quadAt(0.999f, 0xFF00FF00); // in front of a depth buffer cleared to 1
    EXPECT_EQ(Rgb(Capture()[4 * kWidth + 4]), 0x00FF00u);
}

TEST_F(GlDeviceTest, LetterboxOffsetMovesViewportScissorAndCapture) {
    ASSERT_TRUE(impl->BeginScene());
    device->Clear(Gfx::CLEAR_TARGET, 0xFF000000, 1.0f, 0); // the bars, while the viewport is the whole buffer
    impl->SetLetterboxOffset(8, 4);
    impl->SetScreenSize(48, 24);
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
    Begin2d();
    Effect(1, false);
    impl->SetClipRect(TGfxRect{2, 2, 6, 5});
    Quad(0, 0, 48, 24, 0xFFFFFFFF);
    impl->EndScene();

    std::shared_ptr<TGfxSurface> back;
    std::shared_ptr<TGfxSurface> copy;
    device->GetBackBuffer(back);
    device->CreateOffscreenPlainSurface(kWidth, kHeight, Gfx::FMT_X8R8G8B8, Gfx::POOL_SYSTEMMEM, copy);
    ASSERT_EQ(device->GetRenderTargetData(back, copy), Gfx::OK);
    TGfxLockedRect locked;
    copy->LockRect(locked, nullptr, Gfx::LOCK_READONLY);
    for (int y = 0; y < kHeight; ++y) {
        for (int x = 0; x < kWidth; ++x) {
            const uint32_t pixel =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x];
            const bool lit = x >= 10 && x < 14 && y >= 6 && y < 9;
            ASSERT_EQ(Rgb(pixel), lit ? 0xFFFFFFu : 0u) << x << "," << y;
        }
    }
    copy->UnlockRect();

    std::shared_ptr<TGfxTexture> captured;
    device->CreateTexture(48, 24, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, captured);
    ASSERT_TRUE(impl->CaptureBackBuffer(captured, 48, 24));
    const std::vector<uint32_t> logical = ReadTexture(*captured, 48, 24);
    EXPECT_EQ(Rgb(logical[2 * 48 + 2]), 0xFFFFFFu);
    EXPECT_EQ(Rgb(logical[1 * 48 + 1]), 0u);
    EXPECT_EQ(Rgb(logical[4 * 48 + 5]), 0xFFFFFFu);
    EXPECT_EQ(Rgb(logical[5 * 48 + 5]), 0u);
}

// Full screen on a larger display: the screen keeps the game's size, its rows counted from its own
// top, whatever the window's size; it is drawn apart and only shown scaled.
TEST_F(GlDeviceTest, AScreenSmallerThanTheWindowKeepsItsOwnSizeAndRows) {
    constexpr int kScreenWidth = kWidth / 2, kScreenHeight = kHeight / 2;
    device->SetScreenSize(kScreenWidth, kScreenHeight);
    impl->SetScreenSize(kScreenWidth, kScreenHeight);
    device->ClearScreen();
    ASSERT_TRUE(impl->BeginScene());
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF0000FF, 1.0f, 0);
    Begin2d();
    Quad(0, 0, 4, 2, 0xFFFF0000);
    impl->EndScene();

    std::shared_ptr<TGfxSurface> back;
    device->GetBackBuffer(back);
    TGfxSurfaceDesc desc;
    back->GetDesc(desc);
    EXPECT_EQ(desc.width, uint32_t(kScreenWidth));
    EXPECT_EQ(desc.height, uint32_t(kScreenHeight));
    std::shared_ptr<TGfxTexture> captured;
    device->CreateTexture(kScreenWidth, kScreenHeight, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, captured);
    ASSERT_TRUE(impl->CaptureBackBuffer(captured, kScreenWidth, kScreenHeight));
    const std::vector<uint32_t> pixels = ReadTexture(*captured, kScreenWidth, kScreenHeight);
    EXPECT_EQ(Rgb(pixels[0]), 0xFF0000u) << "top left";
    EXPECT_EQ(Rgb(pixels[1 * kScreenWidth + 3]), 0xFF0000u);
    EXPECT_EQ(Rgb(pixels[2 * kScreenWidth]), 0x0000FFu);
    EXPECT_EQ(Rgb(pixels[(kScreenHeight - 1) * kScreenWidth + kScreenWidth - 1]), 0x0000FFu)
        << "bottom right";
    EXPECT_EQ(device->Present(), Gfx::OK);

    // Back at the window's size the screen is the window's own buffer again.
    device->SetScreenSize(0, 0);
    back->GetDesc(desc);
    EXPECT_EQ(desc.width, uint32_t(kWidth));
}

TEST_F(GlDeviceTest, ChangedPixelsReachTheNextDraw) {
    std::shared_ptr<TGfxTexture> pixels;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, Gfx::FMT_X8R8G8B8, Gfx::POOL_MANAGED, pixels), Gfx::OK);
    const auto texture = textures.Make(pixels, 1, 1);
    auto fill = [&](uint32_t color, uint32_t flags) {
        TGfxLockedRect locked;
        ASSERT_EQ(pixels->LockRect(0, locked, nullptr, flags), Gfx::OK);
        if (!(flags & Gfx::LOCK_READONLY)) *static_cast<uint32_t*>(locked.bits) = color;
        pixels->UnlockRect(0);
    };
    auto drawn = [&] {
        BeginFrame(0xFF000000);
        impl->SetTexture(texture);
        Quad(0, 0, 2, 2, 0xFFFFFFFF);
        return Rgb(Capture()[kWidth + 1]);
    };
    fill(0x00FF0000, 0); // no alpha in the format: drawn opaque
    EXPECT_EQ(drawn(), 0xFF0000u);
    fill(0x0000FF00, 0);
    EXPECT_EQ(drawn(), 0x00FF00u);
    fill(0, Gfx::LOCK_READONLY);
    EXPECT_EQ(drawn(), 0x00FF00u);
}

// Once drawn, a texture's pixels live in GL only: a lock on the drawing thread reads them back, a
// lock of part of it keeps the rest, and a thread without the context is refused rather than handed
// pixels that are not the texture's. A level never written needs no reading back.
TEST_F(GlDeviceTest, ADrawnTextureIsReadBackForALock) {
    std::shared_ptr<TGfxTexture> pixels;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels), Gfx::OK);
    const auto texture = textures.Make(pixels, 2, 1);
    TGfxLockedRect locked;
    ASSERT_EQ(pixels->LockRect(0, locked, nullptr, 0), Gfx::OK);
    static_cast<uint32_t*>(locked.bits)[0] = 0x80FF0000;
    static_cast<uint32_t*>(locked.bits)[1] = 0xFF0000FF;
    pixels->UnlockRect(0);
    auto draw = [&] {
        BeginFrame(0xFF000000);
        impl->SetTexture(texture);
        Quad(0, 0, 2, 1, 0xFFFFFFFF);
        return Capture();
    };
    draw();

    bool refused = false;
    std::thread([&] {
        TGfxLockedRect elsewhere;
        refused = pixels->LockRect(0, elsewhere, nullptr, Gfx::LOCK_READONLY) != Gfx::OK;
    }).join();
    EXPECT_TRUE(refused);
    EXPECT_EQ(ReadTexture(*pixels, 2, 1), (std::vector<uint32_t>{0x80FF0000, 0xFF0000FF}));

    draw(); // sent again only when changed
    const TGfxRect right{1, 0, 2, 1};
    ASSERT_EQ(pixels->LockRect(0, locked, &right, 0), Gfx::OK);
    *static_cast<uint32_t*>(locked.bits) = 0xFF00FF00;
    pixels->UnlockRect(0);
    const std::vector<uint32_t> frame = draw();
    EXPECT_EQ(Rgb(frame[1]), 0x00FF00u);
    EXPECT_EQ(ReadTexture(*pixels, 2, 1), (std::vector<uint32_t>{0x80FF0000, 0xFF00FF00}));

    std::shared_ptr<TGfxTexture> blank;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, blank), Gfx::OK);
    const auto blankTexture = textures.Make(blank, 2, 1);
    BeginFrame(0xFF000000);
    impl->SetTexture(blankTexture);
    Quad(0, 0, 2, 1, 0xFFFFFFFF);
    Capture();
    std::vector<uint32_t> read;
    std::thread([&] { read = ReadTexture(*blank, 2, 1); }).join();
    EXPECT_EQ(read, (std::vector<uint32_t>{0, 0}));
}

// A decoded picture's pixels become a texture's storage without a copy: drawn and read back as they
// were, and handed back to their release function exactly once, when GL holds its own copy. A locked
// level, a render target or a 2-byte format keeps its own storage.
TEST_F(GlDeviceTest, PixelsTakenByATextureAreDrawnAndReleasedOnce) {
    static int released = 0;
    released = 0;
    auto release = [](uint8_t* pixels) {
        ++released;
        std::free(pixels);
    };
    auto picture = [] {
        auto* pixels = static_cast<uint32_t*>(std::malloc(2 * 4));
        pixels[0] = 0xFFFF0000;
        pixels[1] = 0x800000FF;
        return reinterpret_cast<uint8_t*>(pixels);
    };
    std::shared_ptr<TGfxTexture> taker;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, taker), Gfx::OK);
    ASSERT_TRUE(taker->TakeLevelPixels(0, picture(), release));
    EXPECT_EQ(ReadTexture(*taker, 2, 1), (std::vector<uint32_t>{0xFFFF0000, 0x800000FF}));
    EXPECT_EQ(released, 0);
    const auto texture = textures.Make(taker, 2, 1);
    BeginFrame(0xFF000000);
    impl->SetTexture(texture);
    Quad(0, 0, 2, 1, 0xFFFFFFFF);
    EXPECT_EQ(Rgb(Capture()[0]), 0xFF0000u);
    EXPECT_EQ(released, 1);
    EXPECT_EQ(ReadTexture(*taker, 2, 1), (std::vector<uint32_t>{0xFFFF0000, 0x800000FF}));

    std::shared_ptr<TGfxTexture> locked, target, small;
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, locked), Gfx::OK);
    ASSERT_EQ(
        device->CreateTexture(2, 1, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT, target),
        Gfx::OK);
    ASSERT_EQ(device->CreateTexture(2, 1, 1, 0, Gfx::FMT_R5G6B5, Gfx::POOL_MANAGED, small), Gfx::OK);
    TGfxLockedRect open;
    ASSERT_EQ(locked->LockRect(0, open, nullptr, 0), Gfx::OK);
    for (const auto& refuser : {locked, target, small}) {
        uint8_t* pixels = picture();
        EXPECT_FALSE(refuser->TakeLevelPixels(0, pixels, release));
        std::free(pixels);
    }
    locked->UnlockRect(0);
    EXPECT_EQ(released, 1);
    taker.reset();
    EXPECT_EQ(released, 1);
}

// A large picture filled whole ahead of its first draw (on the loader's thread, through a lock or by
// handing over its pixels) waits packed: a lock before the draw, a part changed before the draw, the
// draw and a lock after it must all see the picture, whether its pixels pack well or not.
TEST_F(GlDeviceTest, ALargePictureFilledAheadIsDrawnAndReadAsFilled) {
    constexpr int kSide = 256;
    constexpr int kLeft = 180; // the texel column drawn at the screen's left edge
    struct Case {
        const char* name;
        uint32_t (*texel)(int x, int y);
    };
    const Case cases[] = {
        {"flat areas",
         [](int x, int y) { return x < 128 ? 0u : 0xFF000000u | static_cast<uint32_t>(y / 16) * 0x101010u; }},
        {"noise",
         [](int x, int y) {
             uint32_t h = static_cast<uint32_t>(x) * 0x9E3779B1u ^ static_cast<uint32_t>(y) * 0x85EBCA77u;
             h ^= h >> 15;
             h *= 0x2C1B3C6Du;
             h ^= h >> 12;
             return 0xFF000000u | (h & 0xFFFFFFu);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<uint32_t> expected(kSide * kSide);
        for (int y = 0; y < kSide; ++y)
            for (int x = 0; x < kSide; ++x)
                expected[y * kSide + x] = c.texel(x, y);
        for (const bool taken : {false, true}) {
            SCOPED_TRACE(taken ? "pixels taken" : "filled through a lock");
            std::shared_ptr<TGfxTexture> pixels;
            std::thread loader([&] {
                ASSERT_EQ(
                    device->CreateTexture(kSide, kSide, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels),
                    Gfx::OK);
                if (taken) {
                    auto* copy = static_cast<uint8_t*>(std::malloc(expected.size() * 4));
                    std::memcpy(copy, expected.data(), expected.size() * 4);
                    ASSERT_TRUE(pixels->TakeLevelPixels(0, copy, [](uint8_t* taken) { std::free(taken); }));
                    return;
                }
                TGfxLockedRect locked;
                ASSERT_EQ(pixels->LockRect(0, locked, nullptr, 0), Gfx::OK);
                for (int y = 0; y < kSide; ++y)
                    std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, &expected[y * kSide],
                                kSide * 4u);
                pixels->UnlockRect(0);
            });
            loader.join();
            ASSERT_TRUE(pixels);
            EXPECT_EQ(ReadTexture(*pixels, kSide, kSide), expected);

            const TGfxRect part{kLeft + 20, 10, kLeft + 21, 11};
            TGfxLockedRect locked;
            ASSERT_EQ(pixels->LockRect(0, locked, &part, 0), Gfx::OK);
            *static_cast<uint32_t*>(locked.bits) = 0xFF00FF00;
            pixels->UnlockRect(0);
            expected[10 * kSide + kLeft + 20] = 0xFF00FF00;

            BeginFrame(0xFF000000);
            impl->SetTexture(textures.Make(pixels, kSide, kSide));
            Quad(-kLeft, 0, kSide - kLeft, kSide, 0xFFFFFFFF);
            const std::vector<uint32_t> screen = Capture();
            for (int y = 0; y < kHeight; ++y)
                for (int x = 0; x < kWidth; ++x)
                    ASSERT_EQ(Rgb(screen[y * kWidth + x]), Rgb(expected[y * kSide + kLeft + x]))
                        << x << "," << y;
            EXPECT_EQ(ReadTexture(*pixels, kSide, kSide), expected);
            expected[10 * kSide + kLeft + 20] = c.texel(kLeft + 20, 10);
        }
    }
}

// A large picture of one colour is kept in GL as one texel of it: drawn, stretched and moved by
// parts of a pixel, it shows what the same picture kept whole shows, it reads back whole, and
// changed in one pixel it is sent whole again.
TEST_F(GlDeviceTest, APictureOfOneColourDrawsAndReadsBackAsTheWholePicture) {
    constexpr int kSide = 256;
    constexpr uint32_t kColour = 0x80C04020u;
    const std::vector<uint32_t> whole(kSide * kSide, kColour);
    auto make = [&](uint32_t usage) {
        std::shared_ptr<TGfxTexture> texture;
        EXPECT_EQ(
            device->CreateTexture(kSide, kSide, 1, usage, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, texture),
            Gfx::OK);
        TGfxLockedRect locked;
        EXPECT_EQ(texture->LockRect(0, locked, nullptr, 0), Gfx::OK);
        for (int y = 0; y < kSide; ++y)
            std::memcpy(static_cast<uint8_t*>(locked.bits) + y * locked.pitch, whole.data(), kSide * 4u);
        texture->UnlockRect(0);
        return texture;
    };
    // A dynamic picture is never packed: it is sent whole.
    const std::shared_ptr<TGfxTexture> single = make(0), kept = make(Gfx::USAGE_DYNAMIC);
    auto draw = [&](const std::shared_ptr<TGfxTexture>& texture) {
        BeginFrame(0xFF204060u);
        impl->SetTexture(textures.Make(texture, kSide, kSide));
        Quad(3.25f, -2.5f, 40.75f, 20.5f, 0xFFFFFFFFu);
        return Capture();
    };
    const std::vector<uint32_t> shown = draw(single);
    EXPECT_EQ(shown, draw(kept));
    EXPECT_NE(Rgb(shown[10 * kWidth + 10]), 0x204060u);
    EXPECT_EQ(ReadTexture(*single, kSide, kSide), whole);

    const TGfxRect part{5, 5, 6, 6};
    TGfxLockedRect locked;
    ASSERT_EQ(single->LockRect(0, locked, &part, 0), Gfx::OK);
    *static_cast<uint32_t*>(locked.bits) = 0xFF00FF00u;
    single->UnlockRect(0);
    BeginFrame(0xFF000000u);
    impl->SetTexture(textures.Make(single, kSide, kSide));
    Quad(0, 0, kSide, kSide, 0xFFFFFFFFu);
    EXPECT_EQ(Rgb(Capture()[5 * kWidth + 5]), 0x00FF00u);
}

// A large picture filled whole waits packed, but one drawn into again (a rectangle at a time, each
// through a lock of the whole picture, as the grid overlays are) stays unpacked: packing it at every
// unlock cost the whole picture's packing and unpacking for each rectangle.
TEST_F(GlDeviceTest, APictureDrawnIntoAgainIsNotPackedAtEachUnlock) {
    constexpr int kSide = 256;
    constexpr size_t kPlain = size_t{kSide} * kSide * 4;
    std::shared_ptr<TGfxTexture> picture;
    ASSERT_EQ(device->CreateTexture(kSide, kSide, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, picture),
              Gfx::OK);
    auto& texture = static_cast<TGlTexture&>(*picture);
    std::vector<uint32_t> expected(kSide * kSide, 0xFF102030u);
    const auto fill = [&](int left, int top, int right, int bottom, uint32_t color) {
        TGfxLockedRect locked;
        ASSERT_EQ(picture->LockRect(0, locked, nullptr, 0), Gfx::OK);
        for (int y = top; y < bottom; ++y)
            for (int x = left; x < right; ++x) {
                static_cast<uint32_t*>(locked.bits)[y * locked.pitch / 4 + x] = color;
                expected[y * kSide + x] = color;
            }
        picture->UnlockRect(0);
    };
    fill(0, 0, kSide, kSide, 0xFF102030u);
    EXPECT_LT(texture.HeldBytes(0), kPlain / 16) << "one flat fill packs";
    for (int cell = 0; cell < 8; ++cell) {
        fill(cell * 32, 0, cell * 32 + 1, kSide, 0xFFFF0000u);
        EXPECT_EQ(texture.HeldBytes(0), kPlain) << "cell " << cell;
    }
    EXPECT_EQ(ReadTexture(*picture, kSide, kSide), expected);
}

// Blending by alpha, a picture's texels without alpha change nothing, so the device leaves the
// blocks of a rectangle without any out of its draw. The pixels must be those of the whole draw (an
// indexed list, drawn whole): scaled down, flipped, wrapped across the edges, partly off the target.
TEST_F(GlDeviceTest, ARectangleDrawnWithoutItsEmptyBlocksGivesTheSamePixels) {
    constexpr int kSide = 256;
    std::shared_ptr<TGfxTexture> pixels;
    ASSERT_EQ(device->CreateTexture(kSide, kSide / 2, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels),
              Gfx::OK);
    TGfxLockedRect locked;
    ASSERT_EQ(pixels->LockRect(0, locked, nullptr, 0), Gfx::OK);
    auto texel = [&](int x, int y) -> uint32_t& {
        return reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x];
    };
    for (int y = 40; y < 70; ++y)
        for (int x = 100; x < 140; ++x)
            texel(x, y) = (static_cast<uint32_t>(x + y) << 24) | 0xC86432u;
    texel(0, 0) = 0xFFFFFFFF; // at the edges, reached by wrapping from the far side
    texel(kSide - 1, kSide / 2 - 1) = 0x80FF00FF;
    pixels->UnlockRect(0);
    const auto texture = textures.Make(pixels, kSide, kSide / 2);

    struct Case {
        const char* name;
        float left, top, right, bottom, u0, v0, u1, v1;
        TTextureAddress address;
    };
    const Case cases[] = {
        {"a quarter of its size", 0, 0, 64, 32, 0, 0, 1, 1, kAddressClamp},
        {"flipped both ways", 64, 32, 0, 0, 0, 0, 1, 1, kAddressClamp},
        {"wrapped", 3.5f, 1.25f, 61.5f, 30.75f, 0, 0, 1, 1, kAddressWrap},
        {"partly off the target", -20, 6, 108, 70, 0, 0, 1, 1, kAddressClamp},
        {"an eighth of its size", 10, 10, 42, 26, 1, 1, 0, 0, kAddressWrap},
    };
    for (const Case& c : cases) {
        const Vertex2d v[4] = {{c.left, c.top, 0.1f, 0xFFFFFFFF, c.u0, c.v0},
                               {c.right, c.top, 0.1f, 0xFFFFFFFF, c.u1, c.v0},
                               {c.right, c.bottom, 0.1f, 0xFFFFFFFF, c.u1, c.v1},
                               {c.left, c.bottom, 0.1f, 0xFFFFFFFF, c.u0, c.v1}};
        auto draw = [&](bool whole) {
            BeginFrame(0xFF4080C0);
            Effect(0, false);
            impl->SetAddressMode(c.address, c.address, 0);
            impl->SetTexture(texture);
            const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
            if (whole)
                impl->DrawIndexedPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::k2dVertex, v, 4, indices, 6);
            else
                impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, v, 4);
            return Capture();
        };
        const std::vector<uint32_t> whole = draw(true);
        EXPECT_NE(std::count(whole.begin(), whole.end(), 0xFF4080C0u), kWidth * kHeight) << c.name;
        EXPECT_EQ(draw(false), whole) << c.name;
    }
}

// The rectangles found for a picture are kept for its next draw in the same place; they must not
// outlive what they were found for: the picture's pixels (a lock fills a block that was empty) or
// the clip rectangle.
TEST_F(GlDeviceTest, ARectangleDrawnAgainInTheSamePlaceTakesItsNewPixelsAndClip) {
    constexpr int kSide = 128;
    std::shared_ptr<TGfxTexture> pixels;
    ASSERT_EQ(device->CreateTexture(kSide, kSide, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels),
              Gfx::OK);
    auto fill = [&](int left, int top) {
        TGfxLockedRect locked;
        ASSERT_EQ(pixels->LockRect(0, locked, nullptr, 0), Gfx::OK);
        for (int y = top; y < top + 20; ++y)
            for (int x = left; x < left + 20; ++x)
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                    0xFFC86432u;
        pixels->UnlockRect(0);
    };
    fill(10, 10);
    const auto texture = textures.Make(pixels, kSide, kSide);
    const Vertex2d v[4] = {{0, 0, 0.1f, 0xFFFFFFFF, 0, 0},
                           {kWidth, 0, 0.1f, 0xFFFFFFFF, 1, 0},
                           {kWidth, kHeight, 0.1f, 0xFFFFFFFF, 1, 1},
                           {0, kHeight, 0.1f, 0xFFFFFFFF, 0, 1}};
    auto draw = [&](bool whole, const TGfxRect& clip) {
        BeginFrame(0xFF4080C0);
        Effect(0, false);
        impl->SetClipRect(clip);
        impl->SetTexture(texture);
        const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
        if (whole)
            impl->DrawIndexedPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::k2dVertex, v, 4, indices, 6);
        else
            impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, v, 4);
        std::vector<uint32_t> captured = Capture();
        impl->SetClipRect(TGfxRect{0, 0, kWidth, kHeight});
        return captured;
    };
    const TGfxRect screen{0, 0, kWidth, kHeight};
    EXPECT_EQ(draw(false, screen), draw(true, screen)) << "the first draw";
    fill(90, 90);
    const std::vector<uint32_t> filled = draw(true, screen);
    EXPECT_EQ(draw(false, screen), filled) << "after a lock filled an empty block";
    const TGfxRect clip{8, 4, 56, 28};
    draw(false, clip);
    EXPECT_EQ(draw(false, clip), draw(true, clip)) << "clipped";
    EXPECT_EQ(draw(false, screen), filled) << "unclipped again";
}

// The blocks a picture's draw needs are found once, when its pixels are sent: those with alpha
// near and the blocks next to them. A picture that needs every block (most, and every small one)
// has nothing to leave out, so its draws go whole without the device looking at where they land.
TEST_F(GlDeviceTest, OnlyAPictureWithBlocksToLeaveOutHasACover) {
    struct Case {
        const char* name;
        uint32_t width, height;
        // The texels with alpha: [left, right) x [top, bottom); none elsewhere.
        int alphaLeft, alphaTop, alphaRight, alphaBottom;
        bool leavesOut;       // some block is not needed
        uint32_t drawnBlocks; // the blocks needed, then
    };
    const Case cases[] = {
        {"small, alpha everywhere", 32, 32, 0, 0, 32, 32, false, 0},
        {"three blocks square, alpha in the middle one", 48, 48, 20, 20, 28, 28, false, 0},
        {"alpha at a corner, reached across the edges", 64, 64, 0, 0, 1, 1, false, 0},
        {"alpha inside the first block", 64, 64, 8, 8, 9, 9, true, 4},
        {"a wide picture, alpha in a patch", 256, 128, 100, 40, 140, 70, true, 25},
        {"no alpha at all", 64, 64, 0, 0, 0, 0, true, 0},
    };
    for (const Case& c : cases) {
        std::shared_ptr<TGfxTexture> pixels;
        ASSERT_EQ(
            device->CreateTexture(c.width, c.height, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, pixels),
            Gfx::OK);
        TGfxLockedRect locked;
        ASSERT_EQ(pixels->LockRect(0, locked, nullptr, 0), Gfx::OK);
        for (int y = 0; y < static_cast<int>(c.height); ++y)
            for (int x = 0; x < static_cast<int>(c.width); ++x) {
                const bool alpha =
                    x >= c.alphaLeft && x < c.alphaRight && y >= c.alphaTop && y < c.alphaBottom;
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(locked.bits) + y * locked.pitch)[x] =
                    alpha ? 0x80C86432u : 0x00C86432u;
            }
        pixels->UnlockRect(0);
        BeginFrame(0xFF4080C0);
        impl->SetTexture(textures.Make(pixels, c.width, c.height));
        Quad(0, 0, kWidth, kHeight, 0xFFFFFFFF);
        impl->EndScene();

        const uint8_t* cells = nullptr;
        uint32_t columns = 0;
        uint32_t rows = 0;
        const bool known = static_cast<TGlTexture&>(*pixels).GetCover(cells, columns, rows);
        ASSERT_EQ(known, c.leavesOut) << c.name;
        if (!known) continue;
        EXPECT_EQ(columns * TGlTexture::kCoverBlock, c.width) << c.name;
        EXPECT_EQ(rows * TGlTexture::kCoverBlock, c.height) << c.name;
        EXPECT_EQ(static_cast<uint32_t>(std::count(cells, cells + columns * rows, uint8_t{1})), c.drawnBlocks)
            << c.name;
    }
}

TEST_F(GlDeviceTest, LitGeometryTakesTheMaterialAndLightColours) {
    impl->OnDeviceEvent(kDeviceResetBegin);
    impl->OnDeviceEvent(kDeviceResetDone); // builds the normalisation cube of the shading path
    ASSERT_TRUE(impl->GetNormalizationCube());
    struct LitVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    // Facing the viewer (normal towards -z), lit by a white light shining along +z.
    const LitVertex v[4] = {{4, 4, 0.5f, 0, 0, -1, 0, 0},
                            {12, 4, 0.5f, 0, 0, -1, 1, 0},
                            {12, 12, 0.5f, 0, 0, -1, 1, 1},
                            {4, 12, 0.5f, 0, 0, -1, 0, 1}};
    for (int shadeMode : {2, 3}) {
        BeginFrame(0xFF000000);
        impl->Begin3dStates();
        Effect(1, false);
        impl->SetShadeMode(shadeMode);
        TLight light;
        light.diffuse = {1, 1, 1, 0};
        light.direction = {0, 0, 1};
        impl->SetLight(0, light);
        TGfxMaterial material;
        material.diffuse = {1.0f, 0.5f, 0.0f, 1.0f};
        impl->SetMaterial(material);
        impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::kLitVertex, v, 4);
        const uint32_t pixel = Capture()[8 * kWidth + 8];
        EXPECT_NEAR(static_cast<int>(pixel >> 16 & 0xFF), 255, 2) << "shade mode " << shadeMode;
        EXPECT_NEAR(static_cast<int>(pixel >> 8 & 0xFF), 128, 2) << "shade mode " << shadeMode;
        EXPECT_NEAR(static_cast<int>(pixel & 0xFF), 0, 2) << "shade mode " << shadeMode;
    }
}

// Light of every kind on a lit quad facing the viewer (normal towards -z) at depth 0.5, each case
// drawn as a one-pixel quad at the sampled pixel (lighting is per vertex), red = the diffuse light.
TEST_F(GlDeviceTest, EveryKindOfLightLightsByItsDistanceRangeAndCone) {
    struct LitVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    auto light = [](uint32_t type, TGfxVector3 position, TGfxVector3 direction) {
        TLight l;
        l.type = type == Gfx::LIGHT_POINT ? TLight::kPoint : type == Gfx::LIGHT_SPOT ? TLight::kSpot : 0;
        l.diffuse = {1, 0, 0, 0};
        l.position = position;
        l.direction = direction;
        l.range = 1000;
        l.attenuation0 = 1;
        return l;
    };
    TLight pointAbove = light(Gfx::LIGHT_POINT, {8, 8, -10}, {0, 0, 1});
    TLight shortRange = pointAbove;
    shortRange.range = 5;
    TLight linear = pointAbove;
    linear.attenuation0 = 0;
    linear.attenuation1 = 0.1f;
    TLight spot = light(Gfx::LIGHT_SPOT, {16, 16, -10.5f}, {0, 0, 1});
    spot.innerCone = 0.4f;
    spot.outerCone = 0.8f;
    const struct {
        const char* name;
        TLight light;
        int x, y;
        int lowest, highest;
    } cases[] = {
        {"directional", light(Gfx::LIGHT_DIRECTIONAL, {}, {0, 0, 1}), 40, 20, 255, 255},
        {"point straight above", pointAbove, 8, 8, 252, 255},
        // cos of the angle to the normal: 10.5 / |(32, 0, 10.5)| = 0.31.
        {"point to the side", pointAbove, 40, 8, 76, 82},
        {"point out of range", shortRange, 8, 8, 0, 0},
        // 1 / (0.1 x 10.5).
        {"point fading with distance", linear, 8, 8, 239, 245},
        {"spot inside the inner cone", spot, 16, 16, 252, 255},
        // Between the cones the light fades; per vertex, so the pixel's share is only roughly known.
        {"spot between the cones", spot, 19, 16, 100, 240},
        {"spot outside the outer cone", spot, 30, 16, 0, 0},
    };
    for (const auto& c : cases) {
        BeginFrame(0xFF000000);
        impl->Begin3dStates();
        Effect(1, false);
        impl->SetShadeMode(2);
        impl->SetLight(0, c.light);
        TGfxMaterial material;
        material.diffuse = {1, 1, 1, 1};
        impl->SetMaterial(material);
        const float x = static_cast<float>(c.x), y = static_cast<float>(c.y);
        const LitVertex v[4] = {{x, y, 0.5f, 0, 0, -1, 0, 0},
                                {x + 1, y, 0.5f, 0, 0, -1, 0, 0},
                                {x + 1, y + 1, 0.5f, 0, 0, -1, 0, 0},
                                {x, y + 1, 0.5f, 0, 0, -1, 0, 0}};
        impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::kLitVertex, v, 4);
        const uint32_t pixel = Capture()[c.y * kWidth + c.x];
        EXPECT_GE(static_cast<int>(pixel >> 16 & 0xFF), c.lowest) << c.name;
        EXPECT_LE(static_cast<int>(pixel >> 16 & 0xFF), c.highest) << c.name;
        EXPECT_EQ(pixel & 0xFFFF, 0u) << c.name;
    }
}

// Highlights: a white light straight along the normal, the eye straight above the quad, a black
// diffuse material; the material's specular colour shows, only in 3D and with a power.
TEST_F(GlDeviceTest, HighlightsFollowTheMaterialAndThePower) {
    struct LitVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    // At (16, 16), which the view moves to the top left pixel; the eye, at the view's origin, is 0.5
    // above the quad's corner.
    const LitVertex v[4] = {{16, 16, 0.5f, 0, 0, -1, 0, 0},
                            {17, 16, 0.5f, 0, 0, -1, 0, 0},
                            {17, 17, 0.5f, 0, 0, -1, 0, 0},
                            {16, 17, 0.5f, 0, 0, -1, 0, 0}};
    const struct {
        bool in3d;
        float power;
        int lowest, highest;
    } cases[] = {{true, 1.0f, 100, 128}, {true, 0.0f, 0, 0}, {false, 1.0f, 0, 0}};
    for (const auto& c : cases) {
        BeginFrame(0xFF000000);
        if (c.in3d) impl->Begin3dStates();
        Effect(1, false);
        impl->SetShadeMode(2);
        TGfxMatrix view;
        view.m[3][0] = -16, view.m[3][1] = -16;
        impl->SetTransform(Gfx::TS_VIEW, view);
        TLight light;
        light.diffuse = {1, 1, 1, 0};
        light.specular = {1, 1, 1, 0};
        light.direction = {0, 0, 1};
        impl->SetLight(0, light);
        TGfxMaterial material;
        material.diffuse = {0, 0, 0, 1};
        material.specular = {0.5f, 0.5f, 0.5f, 1};
        material.power = c.power;
        impl->SetMaterial(material);
        impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::kLitVertex, v, 4);
        const uint32_t pixel = Capture()[0];
        const int green = static_cast<int>(pixel >> 8 & 0xFF);
        EXPECT_GE(green, c.lowest) << "3d " << c.in3d << ", power " << c.power;
        EXPECT_LE(green, c.highest) << "3d " << c.in3d << ", power " << c.power;
    }
}

// Flat shading colours a triangle as its first vertex is lit; Gouraud blends towards the others.
TEST_F(GlDeviceTest, FlatShadingTakesTheFirstVertexOfEachTriangle) {
    struct LitVertex {
        float x, y, z, nx, ny, nz, u, v;
    };
    // Only the first vertex faces the light.
    const LitVertex v[3] = {
        {0, 0, 0.5f, 0, 0, -1, 0, 0}, {30, 0, 0.5f, 1, 0, 0, 0, 0}, {0, 30, 0.5f, 1, 0, 0, 0, 0}};
    for (int shadeMode : {1, 2}) {
        BeginFrame(0xFF000000);
        impl->Begin3dStates();
        Effect(1, false);
        impl->SetShadeMode(shadeMode);
        TLight light;
        light.diffuse = {1, 1, 1, 0};
        light.direction = {0, 0, 1};
        impl->SetLight(0, light);
        TGfxMaterial material;
        material.diffuse = {1, 1, 1, 1};
        impl->SetMaterial(material);
        impl->DrawPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::kLitVertex, v, 3);
        const uint32_t pixel = Capture()[12 * kWidth + 12];
        if (shadeMode == 1)
            EXPECT_EQ(Rgb(pixel), 0xFFFFFFu);
        else
            EXPECT_LT(static_cast<int>(pixel & 0xFF), 100);
    }
}

struct StageCase {
    const char* name;
    uint32_t colorOp, colorArg1, colorArg2, alphaOp, alphaArg1, alphaArg2;
    bool texture;
    uint32_t alphaFunc; // 0: no alpha test
    uint32_t alphaRef;
    uint32_t expected; // 0xAARRGGBB, unless discarded
    bool discarded;
};

// Stage 0's operations and arguments, over a texel 0x80FF8000, a diffuse colour 0xFF80FF40 and a
// texture factor 0x400000FF, and the alpha test on the result.
TEST_F(GlDeviceTest, TextureStageStatesGiveTheTabledPixel) {
    using namespace Gfx;
    const uint32_t modifier = 0x20; // the argument modifier bits do not change the source
    const StageCase cases[] = {
        {"modulate", TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, true, 0, 0,
         0x80808000, false},
        {"select diffuse, factor alpha", TOP_SELECTARG2, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TFACTOR,
         TA_DIFFUSE, true, 0, 0, 0x4080FF40, false},
        {"add", TOP_ADD, TA_TEXTURE, TA_TFACTOR, TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, true, 0, 0, 0x80FF80FF,
         false},
        {"modulate 2x", TOP_MODULATE2X, TA_TEXTURE, TA_CURRENT, TOP_DISABLE, TA_TEXTURE, TA_DIFFUSE, true, 0,
         0, 0xFFFFFF00, false},
        {"stage off", TOP_DISABLE, TA_TEXTURE, TA_TFACTOR, TOP_SELECTARG1, TA_TFACTOR, TA_TEXTURE, true, 0, 0,
         0xFF80FF40, false},
        {"no texture samples white", TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE,
         TA_DIFFUSE, false, 0, 0, 0xFFFFFFFF, false},
        {"modifier bits", TOP_MODULATE, TA_TEXTURE | modifier, TA_CURRENT | modifier, TOP_SELECTARG1,
         TA_TEXTURE | modifier, TA_DIFFUSE, true, 0, 0, 0x80808000, false},
        {"alpha greater than its own", TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE,
         TA_DIFFUSE, true, CMP_GREATER, 0x80, 0, true},
        {"alpha equal", TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, true,
         CMP_EQUAL, 0x80, 0x80808000, false},
        {"alpha less", TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, true,
         CMP_LESS, 0x80, 0, true},
        {"alpha never", TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, true,
         CMP_NEVER, 0, 0, true},
        {"alpha always", TOP_MODULATE, TA_TEXTURE, TA_DIFFUSE, TOP_SELECTARG1, TA_TEXTURE, TA_DIFFUSE, true,
         CMP_ALWAYS, 0xFF, 0x80808000, false},
    };
    std::shared_ptr<TGfxTexture> texel;
    ASSERT_EQ(device->CreateTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texel), OK);
    TGfxLockedRect locked;
    ASSERT_EQ(texel->LockRect(0, locked, nullptr, 0), OK);
    *static_cast<uint32_t*>(locked.bits) = 0x80FF8000;
    texel->UnlockRect(0);
    const ScreenVertex quad[4] = {{2, 2, 0.1f, 1, 0xFF80FF40, 0, 0},
                                  {6, 2, 0.1f, 1, 0xFF80FF40, 1, 0},
                                  {6, 6, 0.1f, 1, 0xFF80FF40, 1, 1},
                                  {2, 6, 0.1f, 1, 0xFF80FF40, 0, 1}};
    // The colour drawn without blending, then the alpha as the share of a white background kept.
    auto draw = [&](const StageCase& c, bool alphaPass) {
        EXPECT_TRUE(impl->BeginScene());
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, alphaPass ? 0xFFFFFFFF : 0xFF000000, 1.0f, 0);
        device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
        device->SetRenderState(RS_ZENABLE, 0);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->SetRenderState(RS_TEXTUREFACTOR, 0x400000FF);
        device->SetRenderState(RS_ALPHABLENDENABLE, alphaPass ? 1 : 0);
        device->SetRenderState(RS_SRCBLEND, BLEND_ZERO);
        device->SetRenderState(RS_DESTBLEND, BLEND_SRCALPHA);
        device->SetRenderState(RS_ALPHATESTENABLE, c.alphaFunc ? 1 : 0);
        device->SetRenderState(RS_ALPHAFUNC, c.alphaFunc);
        device->SetRenderState(RS_ALPHAREF, c.alphaRef);
        device->SetTexture(0, c.texture ? texel : nullptr);
        const uint32_t states[][2] = {{TSS_COLOROP, c.colorOp},     {TSS_COLORARG1, c.colorArg1},
                                      {TSS_COLORARG2, c.colorArg2}, {TSS_ALPHAOP, c.alphaOp},
                                      {TSS_ALPHAARG1, c.alphaArg1}, {TSS_ALPHAARG2, c.alphaArg2}};
        for (const auto& state : states)
            device->SetTextureStageState(0, state[0], state[1]);
        EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)), OK);
        return Capture()[3 * kWidth + 3];
    };
    for (const StageCase& c : cases) {
        const uint32_t color = draw(c, false);
        const uint32_t alpha = draw(c, true) & 0xFF;
        const uint32_t expectedColor = c.discarded ? 0 : c.expected & 0xFFFFFF;
        const uint32_t expectedAlpha = c.discarded ? 0xFF : c.expected >> 24;
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(static_cast<int>(color >> shift & 0xFF),
                        static_cast<int>(expectedColor >> shift & 0xFF), 2)
                << c.name << ", channel shift " << shift;
        EXPECT_NEAR(static_cast<int>(alpha), static_cast<int>(expectedAlpha), 2) << c.name << ", alpha";
    }
}

// The device appends each draw's vertices and indices to buffers it reuses: draws that run past their
// end, outgrow them, or change the vertex size between them still land where they should.
TEST_F(GlDeviceTest, DrawsPastTheEndOfTheStreamingBuffersLandWhereTheyShould) {
    // A triangle list of count vertices: degenerate triangles off screen, then a quad at x, 2.
    auto list = [](size_t count, float x, uint32_t color) {
        std::vector<Vertex2d> v(count, Vertex2d{-10, -10, 0.1f, color, 0, 0});
        const Vertex2d corners[6] = {{x, 2, 0.1f, color, 0, 0},     {x + 4, 2, 0.1f, color, 0, 0},
                                     {x + 4, 6, 0.1f, color, 0, 0}, {x, 2, 0.1f, color, 0, 0},
                                     {x + 4, 6, 0.1f, color, 0, 0}, {x, 6, 0.1f, color, 0, 0}};
        std::copy(corners, corners + 6, v.end() - 6);
        return v;
    };
    // The same as indices: index 0 (off screen) repeated, then the quad's last six vertices.
    auto indices = [](size_t count, uint16_t vertices) {
        std::vector<uint16_t> i(count, 0);
        for (uint16_t k = 0; k < 6; ++k)
            i[count - 6 + k] = static_cast<uint16_t>(vertices - 6 + k);
        return i;
    };
    struct Drawn {
        int x;
        uint32_t color;
    };
    std::vector<Drawn> drawn;
    BeginFrame(0xFF000000);
    Effect(1, false);
    // More indices than the index buffer holds, then a draw that has to start it again.
    const std::vector<Vertex2d> first = list(60000, 2, 0xFFFF0000);
    const std::vector<uint16_t> many = indices(600000, 60000);
    impl->DrawIndexedPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::k2dVertex, first.data(), 60000,
                                many.data(), static_cast<int>(many.size()));
    drawn.push_back({2, 0xFF0000});
    // A draw larger than the vertex buffer.
    const std::vector<Vertex2d> huge = list(200001, 8, 0xFF00FF00);
    impl->DrawPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::k2dVertex, huge.data(), 200001);
    drawn.push_back({8, 0x00FF00});
    // Rounds of large plain and indexed draws with a screen-space quad (another vertex size) between.
    for (int round = 0; round < 3; ++round) {
        const int x = 14 + round * 16;
        const std::vector<Vertex2d> plain = list(65001, static_cast<float>(x), 0xFF0000FF);
        impl->DrawPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::k2dVertex, plain.data(), 65001);
        drawn.push_back({x, 0x0000FF});
        const float sx = static_cast<float>(x + 5);
        const ScreenVertex screen[4] = {{sx, 2, 0.1f, 1, 0xFFFFFF00, 0, 0},
                                        {sx + 4, 2, 0.1f, 1, 0xFFFFFF00, 0, 0},
                                        {sx + 4, 6, 0.1f, 1, 0xFFFFFF00, 0, 0},
                                        {sx, 6, 0.1f, 1, 0xFFFFFF00, 0, 0}};
        impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::kScreenVertex, screen, 4);
        drawn.push_back({x + 5, 0xFFFF00});
        const std::vector<Vertex2d> indexed = list(65000, static_cast<float>(x + 10), 0xFFFF00FF);
        const std::vector<uint16_t> some = indices(30000, 65000);
        impl->DrawIndexedPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::k2dVertex, indexed.data(), 65000,
                                    some.data(), static_cast<int>(some.size()));
        drawn.push_back({x + 10, 0xFF00FF});
    }
    const std::vector<uint32_t> pixels = Capture();
    for (const Drawn& d : drawn) {
        EXPECT_EQ(Rgb(pixels[3 * kWidth + d.x + 1]), d.color) << "quad at " << d.x;
        EXPECT_EQ(Rgb(pixels[3 * kWidth + d.x + 4]), 0u) << "right of the quad at " << d.x;
    }
}

// GL hands the name of a deleted texture out again: a new texture that gets it is still bound and
// filled, and a new render target that gets it is still drawn into. (Drawn on the device itself, so
// that nothing else holds the old textures.)
TEST_F(GlDeviceTest, ATextureThatReusesADeletedNameIsBoundAnew) {
    using namespace Gfx;
    std::shared_ptr<TGfxSurface> screen;
    ASSERT_EQ(device->GetBackBuffer(screen), OK);
    // A quad over (0, 0)-(4, 4) in the vertex colour, or the texture's when there is one.
    auto draw = [&](const std::shared_ptr<TGfxTexture>& texture, uint32_t color) {
        const ScreenVertex quad[4] = {{0, 0, 0.1f, 1, color, 0, 0},
                                      {4, 0, 0.1f, 1, color, 1, 0},
                                      {4, 4, 0.1f, 1, color, 1, 1},
                                      {0, 4, 0.1f, 1, color, 0, 1}};
        device->SetFVF(FVF_XYZRHW | FVF_DIFFUSE | FVF_TEX1);
        device->SetRenderState(RS_ZENABLE, 0);
        device->SetRenderState(RS_CULLMODE, CULL_NONE);
        device->SetTextureStageState(0, TSS_COLOROP, texture ? TOP_SELECTARG1 : TOP_SELECTARG2);
        device->SetTexture(0, texture);
        EXPECT_EQ(device->DrawPrimitiveUP(PT_TRIANGLEFAN, 2, quad, sizeof(ScreenVertex)), OK);
        device->SetTexture(0, nullptr);
    };
    auto shown = [&](const std::shared_ptr<TGfxTexture>& texture) {
        EXPECT_TRUE(impl->BeginScene());
        device->Clear(CLEAR_TARGET | CLEAR_ZBUFFER, 0xFF000000, 1.0f, 0);
        draw(texture, 0xFFFFFFFF);
        return Rgb(Capture()[kWidth + 1]);
    };
    auto solid = [&](uint32_t color) {
        std::shared_ptr<TGfxTexture> made;
        EXPECT_EQ(device->CreateTexture(1, 1, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, made), OK);
        TGfxLockedRect locked;
        EXPECT_EQ(made->LockRect(0, locked, nullptr, 0), OK);
        *static_cast<uint32_t*>(locked.bits) = color;
        made->UnlockRect(0);
        return made;
    };
    auto filledTarget = [&](uint32_t color) {
        std::shared_ptr<TGfxTexture> target;
        std::shared_ptr<TGfxSurface> level;
        EXPECT_EQ(device->CreateTexture(4, 4, 1, USAGE_RENDERTARGET, FMT_A8R8G8B8, POOL_DEFAULT, target), OK);
        EXPECT_EQ(target->GetSurfaceLevel(0, level), OK);
        EXPECT_TRUE(impl->BeginScene());
        EXPECT_EQ(device->SetRenderTarget(0, level), OK);
        draw(nullptr, color);
        EXPECT_EQ(device->SetRenderTarget(0, screen), OK);
        impl->EndScene();
        return target;
    };

    std::shared_ptr<TGfxTexture> red = solid(0xFFFF0000);
    EXPECT_EQ(shown(red), 0xFF0000u);
    red.reset();
    EXPECT_EQ(shown(solid(0xFF00FF00)), 0x00FF00u);

    std::shared_ptr<TGfxTexture> blue = filledTarget(0xFF0000FF);
    EXPECT_EQ(shown(blue), 0x0000FFu);
    blue.reset();
    EXPECT_EQ(shown(filledTarget(0xFFFFFF00)), 0xFFFF00u);
}

// The device sends GL only what changed since the draw before: every kind of change between two draws
// of one frame still reaches the second.
TEST_F(GlDeviceTest, StateChangesBetweenDrawsOfOneFrameReachTheNextDraw) {
    auto quad = [&](float left, float right, float z, uint32_t color) {
        const Vertex2d v[4] = {{left, 0, z, color, 0, 0},
                               {right, 0, z, color, 1, 0},
                               {right, 4, z, color, 1, 1},
                               {left, 4, z, color, 0, 1}};
        impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, v, 4);
    };
    BeginFrame(0xFF000000);
    Effect(1, false);
    quad(0, 4, 0.1f, 0xFFFF0000);
    // A render state: the blend mode.
    Effect(2, false);
    quad(2, 6, 0.1f, 0xFF00FF00);
    // The scissor rectangle, alone (the scissor test stays on).
    Effect(1, false);
    impl->SetClipRect(TGfxRect{10, 0, 12, 4});
    quad(8, 13, 0.1f, 0xFF0000FF);
    impl->SetClipRect(TGfxRect{14, 0, 16, 4});
    quad(8, 18, 0.1f, 0xFF00FFFF);
    impl->SetClipRect(TGfxRect{0, 0, kWidth, kHeight});
    quad(56, 58, 0.1f, 0xFFFFFFFF);
    // A transform, alone.
    TGfxMatrix moved;
    moved.m[3][0] = 20;
    impl->SetTransform(Gfx::TS_WORLD, moved);
    quad(0, 4, 0.1f, 0xFFFFFFFF);
    impl->SetTransform(Gfx::TS_WORLD, TGfxMatrix{});
    // The viewport, around a screen-space quad.
    TGfxViewport whole;
    device->GetViewport(whole);
    TGfxViewport part = whole;
    part.x = 30;
    part.width = 10;
    ASSERT_EQ(device->SetViewport(part), Gfx::OK);
    const ScreenVertex screen[4] = {{28, 0, 0.1f, 1, 0xFFFFFF00, 0, 0},
                                    {36, 0, 0.1f, 1, 0xFFFFFF00, 0, 0},
                                    {36, 4, 0.1f, 1, 0xFFFFFF00, 0, 0},
                                    {28, 4, 0.1f, 1, 0xFFFFFF00, 0, 0}};
    impl->DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::kScreenVertex, screen, 4);
    ASSERT_EQ(device->SetViewport(whole), Gfx::OK);
    // A depth clear in the middle of the frame, between draws that test depth without writing it.
    impl->SetDepthTest(true);
    quad(60, 62, 0.5f, 0xFFFFFFFF);
    device->Clear(Gfx::CLEAR_ZBUFFER, 0, 1.0f, 0);
    quad(44, 48, 0.5f, 0xFFFF0000);
    quad(44, 48, 0.7f, 0xFF00FF00);

    const std::vector<uint32_t> pixels = Capture();
    const struct {
        int x;
        uint32_t rgb;
        const char* what;
    } expected[] = {{1, 0xFF0000, "first quad"},
                    {3, 0xFFFF00, "added over the first"},
                    {5, 0x00FF00, "added over the background"},
                    {9, 0, "left of the clip"},
                    {10, 0x0000FF, "inside the clip"},
                    {12, 0, "right of the clip"},
                    {13, 0, "left of the moved clip"},
                    {14, 0x00FFFF, "inside the moved clip"},
                    {16, 0, "right of the moved clip"},
                    {21, 0xFFFFFF, "moved by the transform"},
                    {29, 0, "left of the viewport"},
                    {31, 0xFFFF00, "inside the viewport"},
                    {45, 0x00FF00, "behind a quad that wrote no depth"}};
    for (const auto& e : expected)
        EXPECT_EQ(Rgb(pixels[kWidth + e.x]), e.rgb) << e.what << " at x " << e.x;
}

// Quads drawn from the device's own index buffer and indexed lists whose indices are streamed take
// turns in one frame: each draw reads its own indices, from wherever its vertices landed.
TEST_F(GlDeviceTest, QuadsFromTheDevicesIndicesAndStreamedIndexedListsTakeTurns) {
    // count quads in quad order (top left, top right, bottom left, bottom right): all but the last off
    // screen, the last a 4 x 4 square at x, 2.
    auto quads = [](int count, float x, uint32_t color) {
        std::vector<Vertex2d> v(static_cast<size_t>(count) * 4, Vertex2d{-10, -10, 0.1f, color, 0, 0});
        const Vertex2d corners[4] = {{x, 2, 0.1f, color, 0, 0},
                                     {x + 4, 2, 0.1f, color, 0, 0},
                                     {x, 6, 0.1f, color, 0, 0},
                                     {x + 4, 6, 0.1f, color, 0, 0}};
        std::copy(corners, corners + 4, v.end() - 4);
        return v;
    };
    struct Drawn {
        int x;
        uint32_t color;
    };
    std::vector<Drawn> drawn;
    BeginFrame(0xFF000000);
    Effect(1, false);
    for (int round = 0; round < 3; ++round) {
        const int x = 2 + round * 20;
        // An indexed list through the stream: the same square as two triangles.
        const std::vector<Vertex2d> listed = quads(1, static_cast<float>(x), 0xFFFF0000);
        const uint16_t indices[6] = {0, 1, 2, 1, 3, 2};
        impl->DrawIndexedPrimitives(Gfx::PT_TRIANGLELIST, TRendererImpl::k2dVertex, listed.data(), 4, indices,
                                    6);
        drawn.push_back({x, 0xFF0000});
        // Quads, the last one on screen: every quad's six indices come from the device.
        const int count = 1000 + round * 7000;
        const std::vector<Vertex2d> many = quads(count, static_cast<float>(x + 6), 0xFF00FF00);
        impl->DrawQuads(TRendererImpl::k2dVertex, many.data(), count);
        drawn.push_back({x + 6, 0x00FF00});
        const std::vector<Vertex2d> one = quads(1, static_cast<float>(x + 12), 0xFF0000FF);
        impl->DrawQuads(TRendererImpl::k2dVertex, one.data(), 1);
        drawn.push_back({x + 12, 0x0000FF});
    }
    const std::vector<uint32_t> pixels = Capture();
    for (const Drawn& d : drawn) {
        for (int y : {2, 5})
            for (int dx : {0, 3})
                EXPECT_EQ(Rgb(pixels[y * kWidth + d.x + dx]), d.color)
                    << "square at " << d.x << ", " << dx << ", " << y;
        EXPECT_EQ(Rgb(pixels[3 * kWidth + d.x + 4]), 0u) << "right of the square at " << d.x;
    }
}

TEST_F(GlDeviceTest, WithDrawingOffTheScreenKeepsItsPixelsWhileTargetsAreStillDrawn) {
    BeginFrame(0xFF0000FF);
    Quad(1, 1, 2, 2, 0xFFFFFFFF);
    const std::vector<uint32_t> before = Capture();
    ASSERT_EQ(Rgb(before[1 * kWidth + 1]), 0xFFFFFFu);

    struct DrawingOff {
        DrawingOff() { TGlDevice::SetDrawingOff(true); }
        ~DrawingOff() { TGlDevice::SetDrawingOff(false); }
    } off;
    std::shared_ptr<TTexture> texture;
    const std::shared_ptr<TGfxTexture> target = DrawTarget(0xFF00FF00, texture);
    ASSERT_NE(target, nullptr);
    ASSERT_EQ(device->Present(), Gfx::OK);

    // The screen: a clear and a quad answered as drawn, and not one pixel changed.
    BeginFrame(0xFF000000);
    Quad(0, 0, kWidth, kHeight, 0xFFFF0000);
    EXPECT_EQ(Capture(), before);

    // The target: drawn as always, for whatever the game reads back of it.
    const std::vector<uint32_t> drawn = ReadTarget(*target, 16, 8);
    EXPECT_EQ(drawn[2 * 16 + 3], 0xFFFF0000u);
    EXPECT_EQ(drawn[0], 0xFF00FF00u);
}
