// The memory-backed devices that stand in for a GPU: what they accept, refuse and copy.
#include "platform/record/TNullDevice.h"
#include "platform/record/TRecordingDevice.h"

#include <gtest/gtest.h>

#include <cstring>

using namespace TS50;

TEST(NullDevice, TexturesLockTheirLevelsInMemory) {
    TNullDevice device;
    const struct {
        uint32_t format;
        uint32_t bytes;
    } formats[] = {{Gfx::FMT_A8R8G8B8, 4}, {Gfx::FMT_R5G6B5, 2}, {Gfx::FMT_R8G8B8, 3}};
    for (const auto& f : formats) {
        std::shared_ptr<TGfxTexture> texture;
        // Zero levels asks for the full chain, each level halving the size, rounded down but never
        // below 1, until 1x1.
        ASSERT_EQ(device.CreateTexture(6, 4, 0, 0, f.format, Gfx::POOL_MANAGED, texture), Gfx::OK);
        EXPECT_EQ(texture->GetLevelCount(), 3u); // 6x4, 3x2, 1x1
        TGfxLockedRect locked;
        ASSERT_EQ(texture->LockRect(0, locked, nullptr, 0), Gfx::OK);
        // Rows are packed without padding: 24, 12 and 18 bytes for the three formats. Code that
        // assumes rows aligned to four bytes would go wrong on the last.
        EXPECT_EQ(locked.pitch, static_cast<int32_t>(6 * f.bytes));
        // Fills all four rows, 96 bytes for the first format, to show that the lock gives real
        // writable memory for the whole level.
        std::memset(locked.bits, 0xAB, static_cast<size_t>(locked.pitch) * 4);
        TGfxLockedRect twice;
        // A level takes one lock at a time, and an unlock needs a lock to end; both violations are
        // reported as invalid calls.
        EXPECT_EQ(texture->LockRect(0, twice, nullptr, 0), Gfx::ERR_INVALIDCALL);
        EXPECT_EQ(texture->UnlockRect(0), Gfx::OK);
        EXPECT_EQ(texture->UnlockRect(0), Gfx::ERR_INVALIDCALL);

        const TGfxRect inside{2, 1, 4, 3};
        ASSERT_EQ(texture->LockRect(0, locked, &inside, Gfx::LOCK_READONLY), Gfx::OK);
        texture->UnlockRect(0);
        // Differs from the accepted rectangle only in the third value, 7 instead of 4, which
        // exceeds the texture's width of 6.
        const TGfxRect outside{2, 1, 7, 3};
        EXPECT_EQ(texture->LockRect(0, locked, &outside, 0), Gfx::ERR_INVALIDCALL);
        TGfxSurfaceDesc desc;
        ASSERT_EQ(texture->GetLevelDesc(2, desc), Gfx::OK);
        EXPECT_EQ(desc.width, 1u);
        // Three levels are numbered 0 to 2, so 3 is the first index out of range.
        EXPECT_EQ(texture->GetLevelDesc(3, desc), Gfx::ERR_INVALIDCALL);
    }
}

TEST(NullDevice, CreationIsRefusedForBadRequests) {
    TNullDevice device;
    std::shared_ptr<TGfxTexture> texture;
    // Each request here is wrong in one respect: no width, a width of 5000, an unknown format, or
    // a render target in the managed pool.
    EXPECT_EQ(device.CreateTexture(0, 4, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, texture),
              Gfx::ERR_INVALIDCALL);
    EXPECT_EQ(device.CreateTexture(5000, 4, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, texture),
              Gfx::ERR_INVALIDCALL);
    EXPECT_EQ(device.CreateTexture(4, 4, 1, 0, 12345, Gfx::POOL_MANAGED, texture), Gfx::ERR_INVALIDCALL);
    EXPECT_EQ(
        device.CreateTexture(4, 4, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, texture),
        Gfx::ERR_INVALIDCALL);
    // The same pointer went through all the refused calls, so this shows that none of them left a
    // texture behind.
    EXPECT_FALSE(texture);
    // The answer depends on the usage as well as the format: X8R8G8B8 is accepted for a plain
    // texture and refused as a render target.
    EXPECT_TRUE(device.CheckTextureFormat(Gfx::FMT_X8R8G8B8, 0));
    EXPECT_FALSE(device.CheckTextureFormat(Gfx::FMT_X8R8G8B8, Gfx::USAGE_RENDERTARGET));
    // Replaces the accepted formats instead of adding to them, so A8R8G8B8 is refused from here
    // on.
    device.SetTextureFormats({Gfx::FMT_R5G6B5}, {});
    EXPECT_FALSE(device.CheckTextureFormat(Gfx::FMT_A8R8G8B8, 0));
    EXPECT_TRUE(device.CheckTextureFormat(Gfx::FMT_R5G6B5, 0));
}

TEST(NullDevice, RenderTargetsAreReadThroughAnOffscreenSurface) {
    TNullDevice device(8, 4);
    std::shared_ptr<TGfxTexture> target;
    ASSERT_EQ(
        device.CreateTexture(8, 4, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT, target),
        Gfx::OK);
    TGfxLockedRect locked;
    // A render target cannot be locked directly; its pixels have to be copied to an offscreen
    // surface first.
    EXPECT_EQ(target->LockRect(0, locked, nullptr, 0), Gfx::ERR_INVALIDCALL);

    std::shared_ptr<TGfxSurface> back;
    device.GetBackBuffer(back);
    // Writes the four rows straight into the device's memory, in place of drawing. Every byte is
    // the same, so a pixel reads 0x5A5A5A5A whatever the byte order.
    std::memset(device.BackBufferMemory().Bits(), 0x5A, device.BackBufferMemory().Pitch() * 4);
    std::shared_ptr<TGfxSurface> copy;
    ASSERT_EQ(device.CreateOffscreenPlainSurface(8, 4, Gfx::FMT_X8R8G8B8, Gfx::POOL_SYSTEMMEM, copy),
              Gfx::OK);
    ASSERT_EQ(device.GetRenderTargetData(back, copy), Gfx::OK);
    ASSERT_EQ(copy->LockRect(locked, nullptr, Gfx::LOCK_READONLY), Gfx::OK);
    EXPECT_EQ(*static_cast<uint32_t*>(locked.bits), 0x5A5A5A5Au);
    copy->UnlockRect();

    std::shared_ptr<TGfxSurface> small;
    device.CreateOffscreenPlainSurface(4, 4, Gfx::FMT_X8R8G8B8, Gfx::POOL_SYSTEMMEM, small);
    // The copy does not scale: a 4x4 surface cannot take the 8x4 back buffer. It also goes one way
    // only, so swapping source and destination is refused below.
    EXPECT_EQ(device.GetRenderTargetData(back, small), Gfx::ERR_INVALIDCALL);
    EXPECT_EQ(device.GetRenderTargetData(copy, back), Gfx::ERR_INVALIDCALL);
}

TEST(NullDevice, TargetsViewportsScenesAndLoss) {
    TNullDevice device(64, 32);
    std::shared_ptr<TGfxTexture> target;
    device.CreateTexture(16, 8, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT, target);
    std::shared_ptr<TGfxSurface> level;
    target->GetSurfaceLevel(0, level);
    ASSERT_EQ(device.SetRenderTarget(0, level), Gfx::OK);
    TGfxViewport viewport;
    device.GetViewport(viewport);
    EXPECT_EQ(viewport.width, 16u); // a new target brings a viewport over all of it
    // A width of 32 would fit the 64 wide back buffer, but the limit is the current target, which
    // is 16 wide.
    EXPECT_EQ(device.SetViewport(TGfxViewport{0, 0, 32, 8}), Gfx::ERR_INVALIDCALL);

    std::shared_ptr<TGfxTexture> plain;
    device.CreateTexture(16, 8, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED, plain);
    std::shared_ptr<TGfxSurface> plainLevel;
    plain->GetSurfaceLevel(0, plainLevel);
    // A texture level can become the target only if its texture was created with the render target
    // usage; this one has the same size and format but lacks it.
    EXPECT_EQ(device.SetRenderTarget(0, plainLevel), Gfx::ERR_INVALIDCALL);

    // Scenes do not nest, and an end needs an open scene, so the calls must come in strict pairs.
    EXPECT_EQ(device.BeginScene(), Gfx::OK);
    EXPECT_EQ(device.BeginScene(), Gfx::ERR_INVALIDCALL);
    EXPECT_EQ(device.EndScene(), Gfx::OK);
    EXPECT_EQ(device.EndScene(), Gfx::ERR_INVALIDCALL);

    // A lost device refuses new scenes until Reset succeeds. Reset also drops the 16x8 target set
    // above and makes the back buffer current again.
    device.SimulateLoss();
    EXPECT_EQ(device.BeginScene(), Gfx::ERR_DEVICELOST);
    EXPECT_EQ(device.Reset(), Gfx::OK);
    EXPECT_EQ(device.BeginScene(), Gfx::OK);
    std::shared_ptr<TGfxSurface> current;
    device.GetRenderTarget(0, current);
    std::shared_ptr<TGfxSurface> back;
    device.GetBackBuffer(back);
    // Compares pointers: both getters must hand out the same surface object, not two views of the
    // same memory.
    EXPECT_EQ(current, back);
}

TEST(RecordingDevice, WritesDownCallsInOrder) {
    TRecordingDevice device;
    device.SetRenderState(Gfx::RS_ZENABLE, 1);
    device.SetSamplerState(0, Gfx::SAMP_MINFILTER, Gfx::TEXF_LINEAR);
    const uint16_t indices[3] = {0, 1, 2};
    // Three vertices of six floats each, which gives the stride of 24 bytes passed to the draw
    // call.
    const float vertices[3 * 6] = {};
    device.DrawIndexedPrimitiveUP(Gfx::PT_TRIANGLELIST, 0, 3, 1, indices, Gfx::FMT_INDEX16, vertices, 24);
    // Enumerations are recorded as their numbers. The draw line holds type 4, lowest index 0,
    // three vertices, one primitive, index format 101 and stride 24, then the indices 0 1 2
    // themselves.
    EXPECT_EQ(device.Lines(), (std::vector<std::string>{"SetRenderState 7 1", "SetSamplerState 0 6 2",
                                                        "DrawIndexedPrimitiveUP 4 0 3 1 101 24 0 1 2"}));
    // The vertex bytes are kept with the call and not in its text line: 3 vertices of 24 bytes
    // make 72.
    EXPECT_EQ(device.Calls().back().data.size(), 72u);
    // The recorder must not pass for the null device, although both work without a GPU.
    EXPECT_FALSE(device.IsNull());
    EXPECT_TRUE(TNullDevice().IsNull());
}
