/*
 * Checks how textures get storage on the device, convert pixels into its formats and give them
 * back, and what happens when the device is lost or refuses. The tests steer the host and its
 * device through caps, offered formats and availability, set before the texture is created or
 * restored. They then judge the result from raw device memory, from the pixels a lock hands out,
 * or from the recorded calls and the log. The chosen formats are held by TDxTextureData itself and
 * not by a texture, so a test that changes the offered formats has to call ChooseFormats again
 * before it creates one.
 */
#include "TextureTestSupport.h"

#include "core/render/PixelConversion.h"
#include "core/render/TSurfaceTexture.h"

#include <cstring>
#include <fstream>
#include <thread>

using namespace TS50;
using namespace TS50::testing;

namespace {

// Adds nothing to the shared fixture; it only gives these tests a suite name of their own.
class TextureStorageTest : public TextureTest {};

// The device's raw value of one pixel of level 0.
uint32_t RawPixel(TDxTextureData& data, uint32_t x, uint32_t y) {
    TGfxLockedRect locked;
    TGfxSurfaceDesc desc;
    data.GetDeviceTexture()->GetLevelDesc(0, desc);
    data.GetDeviceTexture()->LockRect(0, locked, nullptr, Gfx::LOCK_READONLY);
    // The pitch of a device lock counts bytes, so the sum is done on a byte pointer. The pitch
    // from a texture's own Lock counts pixels instead.
    const uint8_t* at =
        static_cast<const uint8_t*>(locked.bits) + y * locked.pitch + x * Gfx::BytesPerPixel(desc.format);
    uint32_t value = 0;
    // Joins the bytes lowest first, for as many bytes as the format has: 56 34 12 80 in memory
    // becomes 0x80123456, and a 16-bit format leaves the upper half zero.
    for (uint32_t i = 0; i < Gfx::BytesPerPixel(desc.format); ++i)
        value |= static_cast<uint32_t>(at[i]) << (8 * i);
    data.GetDeviceTexture()->UnlockRect(0);
    return value;
}

} // namespace

TEST_F(TextureStorageTest, SurfaceSizeFollowsTheDeviceLimits) {
    struct Case {
        uint32_t caps;
        uint32_t width, height;
        bool slow;
        uint32_t surfaceWidth, surfaceHeight;
    };
    const uint32_t pow2 = Gfx::PTEXTURECAPS_POW2;
    const uint32_t square = Gfx::PTEXTURECAPS_POW2 | Gfx::PTEXTURECAPS_SQUAREONLY;
    // With the power-of-two cap each side grows to the next power, so 100x60 becomes 128x64, while
    // 64 stays 64 and 1 becomes 2. The square cap then takes the larger side for both: 20x300
    // gives 32 and 512, hence 512x512. The slow kind ignores the caps and keeps 3000x40.
    const Case cases[] = {
        {0, 100, 60, false, 100, 60},       {pow2, 100, 60, false, 128, 64},
        {square, 100, 60, false, 128, 128}, {pow2, 1, 1, false, 2, 2},
        {pow2, 64, 64, false, 64, 64},      {pow2, 3000, 40, true, 3000, 40},
        {square, 20, 300, false, 512, 512},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.width << "x" << c.height << " caps " << c.caps);
        TGfxCaps caps;
        host->device.GetCaps(caps);
        caps.textureCaps = c.caps;
        host->device.SetCaps(caps);
        auto texture = TSurfaceTexture::CreateEmpty(
            c.width, c.height, true, c.slow ? TTextureKind::kSlow : TTextureKind::kPlain, true, true);
        ASSERT_TRUE(texture);
        int w = 0, h = 0;
        texture->GetSurfaceSize(w, h);
        EXPECT_EQ(w, static_cast<int>(c.surfaceWidth));
        EXPECT_EQ(h, static_cast<int>(c.surfaceHeight));
        EXPECT_EQ(texture->GetWidth(), static_cast<int>(c.width));
        TUVRect uv;
        // Starts as true so that the check below proves GetUVRect writes it.
        bool rotated = true;
        bool partial = c.surfaceWidth != c.width || c.surfaceHeight != c.height;
        // The result tells whether the picture fills only part of its surface. For 100x60 on
        // 128x64 the extents are 100/128 = 0.78125 and 60/64 = 0.9375; when the sizes match there
        // is nothing to scale and the call returns false.
        EXPECT_EQ(texture->GetUVRect(uv, rotated), partial);
        if (partial) {
            EXPECT_FLOAT_EQ(uv.du, float(c.width) / c.surfaceWidth);
            EXPECT_FLOAT_EQ(uv.dv, float(c.height) / c.surfaceHeight);
            EXPECT_FALSE(rotated);
        }
    }
}

TEST_F(TextureStorageTest, UploadRepeatsTheLastColumnAndRowIntoThePadding) {
    TGfxCaps caps;
    host->device.GetCaps(caps);
    // Makes the surface 128x64 for a 100x60 picture, which leaves columns 100 to 127 and rows 60
    // to 63 as padding.
    caps.textureCaps = Gfx::PTEXTURECAPS_POW2;
    host->device.SetCaps(caps);
    auto texture = TSurfaceTexture::CreateEmpty(100, 60, true, TTextureKind::kPlain, true, true);
    ASSERT_TRUE(texture);
    std::vector<uint32_t> picture = Picture(100, 60, 0x80);
    auto& data = static_cast<TDxTextureData&>(texture->GetData());
    ASSERT_TRUE(data.Upload(100, 60, picture.data()));
    // Column 100 is the first one past the picture and must equal column 99 of the same row, so
    // that filtering at the edge blends with the picture's own colour.
    for (uint32_t y = 0; y < 60; ++y)
        EXPECT_EQ(RawPixel(data, 100, y), picture[y * 100 + 99]) << "row " << y;
    for (uint32_t x = 0; x < 100; ++x)
        EXPECT_EQ(RawPixel(data, x, 60), picture[59 * 100 + x]) << "column " << x;
    // The corner belongs to both the repeated column and the repeated row, and takes the picture's
    // last pixel.
    EXPECT_EQ(RawPixel(data, 100, 60), picture[59 * 100 + 99]);
    EXPECT_EQ(RawPixel(data, 101, 61), 0u); // beyond the one repeated column and row stays clear
}

// Engine pixels (0xAARRGGBB words) go into each device format and come back out.
TEST_F(TextureStorageTest, PixelsConvertToAndFromEveryFormat) {
    // The engine pixel goes in, raw is what the device memory must then hold, and back is what
    // extraction returns. The alpha flag is the same in both directions.
    struct Case {
        uint32_t format;
        bool alpha;
        uint32_t pixel;
        uint32_t raw;
        uint32_t back;
    };
    // Narrow channels drop their low bits and come back with zeros there. In R5G6B5, 0xFF0880FF
    // stores red 0x08 >> 3 = 1, green 0x80 >> 2 = 32 and blue 0xFF >> 3 = 31, and blue returns as
    // 31 << 3 = 0xF8. Without alpha, or in a format that has none, the pixel comes back opaque.
    // The single alpha bit of A1R5G5B5 returns as 0x80, not 0xFF.
    const Case cases[] = {
        {Gfx::FMT_R5G6B5, true, 0xFF0880FF, (1u << 11) | (32u << 5) | 31u, 0xFF0880F8},
        {Gfx::FMT_A8R8G8B8, true, 0x80123456, 0x80123456, 0x80123456},
        {Gfx::FMT_A8R8G8B8, false, 0x80123456, 0xFF123456, 0xFF123456},
        {Gfx::FMT_X8R8G8B8, false, 0x80123456, 0x00123456, 0xFF123456},
        {Gfx::FMT_X8R8G8B8, true, 0x80123456, 0x00123456, 0xFF123456},
        {Gfx::FMT_A8B8G8R8, true, 0x80123456, 0x80563412, 0x80123456},
        {Gfx::FMT_A4R4G4B4, true, 0x8F1F2F3F, 0x8123, 0x80102030},
        {Gfx::FMT_A4R4G4B4, false, 0x001F2F3F, 0xF123, 0xFF102030},
        {Gfx::FMT_A1R5G5B5, true, 0x80FF0000, 0xFC00, 0x80F80000},
        {Gfx::FMT_R8G8B8, true, 0x40ABCDEF, 0xABCDEF, 0xFFABCDEF},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "format " << c.format);
        std::vector<uint8_t> memory(16, 0);
        TGfxLockedRect locked;
        locked.bits = memory.data();
        locked.pitch = 8;
        TGfxSurfaceDesc desc;
        desc.format = c.format;
        desc.width = 1;
        desc.height = 1;
        ASSERT_TRUE(WritePixelsToSurface(locked, desc, 1, 1, c.alpha, &c.pixel));
        uint32_t raw = 0;
        for (uint32_t i = 0; i < Gfx::BytesPerPixel(c.format); ++i)
            raw |= static_cast<uint32_t>(memory[i]) << (8 * i);
        EXPECT_EQ(raw, c.raw);
        uint32_t back = 0;
        ASSERT_TRUE(ExtractSurface(c.format, 1, 1, c.alpha, &back, locked));
        EXPECT_EQ(back, c.back);
    }
    uint32_t pixel = 0;
    TGfxLockedRect locked;
    locked.bits = &pixel;
    // A format without a conversion makes extraction return false, and the log names it by its
    // number.
    EXPECT_FALSE(ExtractSurface(Gfx::FMT_A8R3G3B2, 1, 1, true, &pixel, locked));
    EXPECT_NE(LogText().find("ExtractSurface Encountered unknown format: 29"), std::string::npos);
}

TEST_F(TextureStorageTest, FormatsAreChosenFromTheDeviceAnswers) {
    // The first list holds the formats for ordinary textures, the second those for render targets;
    // A1R5G5B5 is only in the second, so the render target choice must come from there.
    host->device.SetTextureFormats({Gfx::FMT_A4R4G4B4, Gfx::FMT_R5G6B5, Gfx::FMT_X1R5G5B5},
                                   {Gfx::FMT_A1R5G5B5});
    ASSERT_TRUE(TDxTextureData::ChooseFormats(host->device));
    EXPECT_EQ(TDxTextureData::GetAlphaFormat(), static_cast<uint32_t>(Gfx::FMT_A4R4G4B4));
    EXPECT_EQ(TDxTextureData::GetRenderTargetFormat(), static_cast<uint32_t>(Gfx::FMT_A1R5G5B5));
    EXPECT_EQ(TDxTextureData::GetOpaqueFormat(), static_cast<uint32_t>(Gfx::FMT_R5G6B5));

    // Alpha and render target formats are both on offer here, yet one kind without a format is
    // enough to fail the whole choice.
    host->device.SetTextureFormats({Gfx::FMT_A8R8G8B8}, {Gfx::FMT_A8R8G8B8});
    EXPECT_FALSE(TDxTextureData::ChooseFormats(host->device)); // no opaque candidate
}

// Flags of a blank texture decide the device texture's levels, usage, format and pool.
TEST_F(TextureStorageTest, KindsMapToUsageAndPool) {
    struct Case {
        TTextureKind kind;
        bool alpha;
        std::vector<int64_t> args; // width, height, levels, usage, format, pool
    };
    const Case cases[] = {
        {TTextureKind::kPlain, true, {8, 8, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_MANAGED}},
        {TTextureKind::kPlain, false, {8, 8, 1, 0, Gfx::FMT_X8R8G8B8, Gfx::POOL_MANAGED}},
        {TTextureKind::kRenderTarget,
         true,
         {8, 8, 1, Gfx::USAGE_RENDERTARGET, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT}},
        {TTextureKind::kDynamic, true, {8, 8, 1, Gfx::USAGE_DYNAMIC, Gfx::FMT_A8R8G8B8, Gfx::POOL_DEFAULT}},
        {TTextureKind::kSlow, true, {8, 8, 1, 0, Gfx::FMT_A8R8G8B8, Gfx::POOL_SCRATCH}},
        {TTextureKind::kKeepsPixelsDynamic,
         false,
         {8, 8, 1, Gfx::USAGE_DYNAMIC, Gfx::FMT_X8R8G8B8, Gfx::POOL_DEFAULT}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "kind " << static_cast<int>(c.kind));
        // Drops the calls of earlier cases. Reading Calls()[0] below relies on the creation being
        // the first call recorded after this.
        host->device.ClearCalls();
        ASSERT_TRUE(TSurfaceTexture::CreateEmpty(8, 8, c.alpha, c.kind, true, true));
        ASSERT_EQ(host->device.Count("CreateTexture"), 1u);
        EXPECT_EQ(host->device.Calls()[0].args, c.args);
    }
}

TEST_F(TextureStorageTest, ConvertedLocksWriteBackOnlyWhenWritable) {
    // Only 16-bit formats are offered, so the engine's 32-bit pixels cannot be the device memory
    // itself and each lock has to work on a converted copy. The opaque texture below lands in
    // R5G6B5.
    host->device.SetTextureFormats({Gfx::FMT_A4R4G4B4, Gfx::FMT_R5G6B5}, {Gfx::FMT_A4R4G4B4});
    ASSERT_TRUE(TDxTextureData::ChooseFormats(host->device));
    auto texture = TSurfaceTexture::CreateEmpty(4, 2, false, TTextureKind::kPlain, true, true);
    ASSERT_TRUE(texture);
    uint32_t* pixels = nullptr;
    int pitch = 0;

    ASSERT_TRUE(texture->Lock(pixels, pitch, TTexture::kLockReadWrite));
    // Four pixels per row, not sixteen bytes.
    EXPECT_EQ(pitch, 4);
    pixels[1] = 0xFF0880FF;
    texture->Unlock();
    EXPECT_EQ(ReadPixels(*texture)[1], 0xFF0880F8u); // through R5G6B5 and back

    ASSERT_TRUE(texture->Lock(pixels, pitch, TTexture::kLockReadOnly));
    // This changes only the converted copy. Unlocking a read-only lock drops it, so the earlier
    // value must still be there.
    pixels[1] = 0xFFFFFFFF;
    texture->Unlock();
    EXPECT_EQ(ReadPixels(*texture)[1], 0xFF0880F8u);
}

TEST_F(TextureStorageTest, LockModesAndRenderTargets) {
    auto plain = TSurfaceTexture::CreateEmpty(4, 4, true, TTextureKind::kPlain, true, true);
    auto target = TSurfaceTexture::CreateEmpty(4, 4, true, TTextureKind::kRenderTarget, true, true);
    ASSERT_TRUE(plain && target);
    uint32_t* pixels = nullptr;
    int pitch = 0;

    // A value that is no lock mode is refused and leaves no lock behind, or the next call would
    // fail.
    EXPECT_FALSE(plain->Lock(pixels, pitch, static_cast<TLockMode>(3)));
    ASSERT_TRUE(plain->Lock(pixels, pitch, TTexture::kLockWriteOnly));
    EXPECT_TRUE(plain->IsLocked());
    EXPECT_FALSE(plain->Lock(pixels, pitch, TTexture::kLockReadWrite)); // a second lock is refused
    // One unlock is enough, because the refused second lock did not add to the first.
    plain->Unlock();
    EXPECT_FALSE(plain->IsLocked());

    // Both modes that would write are refused for a render target; only reading is possible.
    EXPECT_FALSE(target->Lock(pixels, pitch, TTexture::kLockReadWrite));
    EXPECT_FALSE(target->Lock(pixels, pitch, TTexture::kLockWriteOnly));
    ASSERT_TRUE(target->Lock(pixels, pitch, TTexture::kLockReadOnly)); // read back through system memory
    EXPECT_EQ(pixels[0], 0u);
    target->Unlock();
    // A count of one shows that the refused locks did not copy anything from the device.
    EXPECT_EQ(host->device.Count("GetRenderTargetData"), 1u);

    target->Clear();
    EXPECT_EQ(host->fills, 1); // the renderer fills render targets
}

TEST_F(TextureStorageTest, AnOpenLockHoldsTheRendererMutex) {
    auto texture = TSurfaceTexture::CreateEmpty(4, 4, true, TTextureKind::kPlain, true, true);
    ASSERT_TRUE(texture);
    // The attempt has to come from another thread, since the mutex counts holds per thread and
    // would let its owner in again. A wait of 0 gives up at once instead of blocking until the
    // texture is unlocked.
    auto otherThreadGetsMutex = [&] {
        bool taken = false;
        std::thread other([&] {
            taken = host->mutex.Lock(0);
            if (taken) host->mutex.Unlock();
        });
        // The join also makes the result written by the other thread visible here.
        other.join();
        return taken;
    };
    uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch, TTexture::kLockReadWrite));
    EXPECT_FALSE(otherThreadGetsMutex());
    texture->Unlock();
    EXPECT_TRUE(otherThreadGetsMutex());
    // The lock and unlock must balance, leaving no hold on this thread.
    EXPECT_EQ(host->mutex.HeldByCurrentThread(), 0);
}

TEST_F(TextureStorageTest, ClearZeroesTheImage) {
    auto texture = TSurfaceTexture::CreateEmpty(3, 3, true, TTextureKind::kPlain, true, true);
    ASSERT_TRUE(texture);
    uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch, TTexture::kLockWriteOnly));
    // Marks the diagonal, stepping rows by the pitch because it may be larger than the width.
    for (int i = 0; i < 3; ++i)
        pixels[i * pitch + i] = 0xFFFFFFFF;
    texture->Unlock();
    texture->Clear();
    EXPECT_EQ(ReadPixels(*texture), std::vector<uint32_t>(9, 0u));
}

TEST_F(TextureStorageTest, CreationWaitsForALostDeviceAndRestoreRebuilds) {
    host->deviceAvailable = false;
    auto texture = TSurfaceTexture::CreateEmpty(4, 4, true, TTextureKind::kKeepsPixels, true, true);
    ASSERT_TRUE(texture); // nothing made yet, but the texture exists
    EXPECT_EQ(host->device.Count("CreateTexture"), 0u);
    uint32_t* pixels = nullptr;
    int pitch = 0;
    // Without device storage there is nothing to lock, so the call fails instead of handing out a
    // pointer.
    EXPECT_FALSE(texture->Lock(pixels, pitch, TTexture::kLockReadOnly));

    host->deviceAvailable = true;
    // The texture kept its size and kind from creation, so the same object can now make its
    // storage, blank at first.
    texture->RestoreResources();
    EXPECT_EQ(host->device.Count("CreateTexture"), 1u);
    EXPECT_EQ(ReadPixels(*texture), std::vector<uint32_t>(16, 0u));

    texture->ReleaseResources();
    // Released storage refuses locks even though the device is available; it takes another restore
    // to bring it back.
    EXPECT_FALSE(texture->Lock(pixels, pitch, TTexture::kLockReadOnly));
}

TEST_F(TextureStorageTest, FailedRestoreIsLoggedAndReported) {
    auto texture = TSurfaceTexture::CreateEmpty(4, 4, true, TTextureKind::kPlain, true, true);
    ASSERT_TRUE(texture);
    // The storage must be gone first, so that the restore has to create it again and meets the new
    // limit.
    texture->ReleaseResources();
    TGfxCaps caps;
    host->device.GetCaps(caps);
    caps.maxTextureWidth = 2; // the device can no longer make it
    host->device.SetCaps(caps);
    EXPECT_FALSE(texture->GetData().Restore());
    EXPECT_NE(LogText().find("DX Error"), std::string::npos);
    EXPECT_NE(LogText().find("TDxTextureData::Restore: Failed to restore 4x4 texture"), std::string::npos);
    // The failure also reaches the host as a name and value pair, once.
    ASSERT_EQ(host->options.size(), 1u);
    EXPECT_EQ(host->options[0], (std::pair<std::string, std::string>("texture:create", "failure")));
}

TEST_F(TextureStorageTest, PvrFilesAreRefused) {
    // The texture is asked for without the extension, so the lookup itself must find the .pvr
    // file.
    std::ofstream(folder / "user" / "shiny.pvr") << "PVR!";
    auto texture = TTexture::Get("user:shiny");
    ASSERT_TRUE(texture); // the file exists
    EXPECT_EQ(texture->GetWidth(), 0);
    // The refusal shows in the load state and the zero width, not as a null texture.
    EXPECT_EQ(texture->GetLoadState(), kLoadFailed);
    EXPECT_NE(
        LogText().find("PVR textures can not be loaded on devices other than iPhone. Color = user:shiny.pvr"),
        std::string::npos);
}

TEST_F(TextureStorageTest, RestoreUploadsKeptPixelsAgain) {
    TDxTextureData data;
    data.sourceName = "user:kept.jp2"; // a file texture that keeps its decoded pixels
    data.flagsA |= TTextureData::kKeepPixels | TTextureData::kAlpha;
    std::vector<uint32_t> picture = Picture(3, 2, 0x40);
    // The kept pixels need a heap buffer of their own, because it is handed over together with the
    // function that frees it; the test does not delete it.
    auto* kept = new unsigned char[picture.size() * 4];
    std::memcpy(kept, picture.data(), picture.size() * 4);
    data.KeepPixels(kept, [](unsigned char* pixels) { delete[] pixels; });
    ASSERT_TRUE(data.Create(3, 2, true));

    // Drops the device texture but not the kept pixels, which are then the only source the restore
    // can fill the new one from.
    data.ReleaseDevice();
    EXPECT_FALSE(data.GetDeviceTexture());
    ASSERT_TRUE(data.Restore());
    uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(data.Lock(pixels, pitch, TTexture::kLockReadOnly));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            EXPECT_EQ(pixels[y * pitch + x], picture[y * 3 + x]);
    data.Unlock();
}
