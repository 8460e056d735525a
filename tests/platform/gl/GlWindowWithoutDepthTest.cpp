// The device on a window made without a depth and stencil buffer (a full-screen window): the screen
// is drawn apart even at the window's own size, so that depth still hides what lies behind.
#include "core/render/TRendererImpl.h"
#include "platform/gl/TGlDevice.h"
#include "tests/support/TGlTestWindow.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace TS50;

namespace {

constexpr int kWidth = 64;
constexpr int kHeight = 48;

// Handed to DrawPrimitives as raw memory under k2dVertex, so field order and size matter: 12 bytes
// of position, 4 of colour, 8 of texture coordinates, 24 in all.
struct Vertex2d {
    float x, y, z;
    uint32_t color;
    float u, v;
};

TEST(GlWindowWithoutDepthTest, DepthHidesWhatLiesBehindOnAScreenOfTheWindowsSize) {
    SDL_Window* window = support::TGlTestWindow::Open("window without depth", kWidth, kHeight, false);
    ASSERT_NE(window, nullptr);
    auto device = std::make_shared<TGlDevice>(window);
    ASSERT_TRUE(device->IsValid()) << device->GetError();
    TRendererImpl impl(device);
    // Same size as the window, so a difference in size cannot be what makes the screen be drawn
    // apart.
    impl.SetScreenSize(kWidth, kHeight);
    device->ClearScreen();
    ASSERT_TRUE(impl.BeginScene());
    device->Clear(Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF000000u, 1.0f, 0);
    impl.Begin2dStates();
    impl.SetTransform(Gfx::TS_WORLD, TGfxMatrix{});
    impl.SetTransform(Gfx::TS_VIEW, TGfxMatrix{});
    impl.SetOrthoProjection(0.0f, 1.0f);
    impl.SetBlendMode(TBlendMode::kBlendOpaque);
    impl.SetAlphaWrite(true);
    impl.SetCullMode(kCullNone);
    impl.SetTexture(nullptr);
    impl.SetDepthTest(true);
    impl.SetDepthWrite(true);
    // Both quads cover the same 8 by 8 corner and differ only in depth and colour.
    auto quadAt = [&](float z, uint32_t color) {
        const Vertex2d v[4] = {
            {0, 0, z, color, 0, 0}, {8, 0, z, color, 0, 0}, {8, 8, z, color, 0, 0}, {0, 8, z, color, 0, 0}};
        impl.DrawPrimitives(Gfx::PT_TRIANGLEFAN, TRendererImpl::k2dVertex, v, 4);
    };
    // The nearer quad must come first: drawn last, it would end on top even with no depth buffer
    // at work.
    quadAt(0.5f, 0xFFFF0000u);
    quadAt(0.7f, 0xFF00FF00u); // behind: hidden
    impl.EndScene();

    std::shared_ptr<TGfxTexture> captured;
    ASSERT_EQ(device->CreateTexture(kWidth, kHeight, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, captured),
              Gfx::OK);
    ASSERT_TRUE(impl.CaptureBackBuffer(captured, kWidth, kHeight));
    TGfxLockedRect locked;
    ASSERT_EQ(captured->LockRect(0, locked, nullptr, Gfx::LOCK_READONLY), Gfx::OK);
    uint32_t pixel = 0;
    // Pixel (4, 4), inside the quads: four rows down by the pitch, which may exceed 64 * 4 bytes,
    // then four pixels of 4 bytes.
    std::memcpy(&pixel, static_cast<uint8_t*>(locked.bits) + 4 * locked.pitch + 4 * 4, 4);
    captured->UnlockRect(0);
    // Alpha is masked off. Green here would mean depth was ignored, black that neither quad was
    // drawn.
    EXPECT_EQ(pixel & 0xFFFFFFu, 0xFF0000u);
    EXPECT_EQ(device->Present(), Gfx::OK);
}

} // namespace
