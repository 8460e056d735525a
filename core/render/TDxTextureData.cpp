/*
 * Keeps a texture's pixels in a device texture and gives the processor access to them. Create
 * picks size, format and pool, Upload fills the texture, and Restore rebuilds it when it is gone.
 * Lock hands out the surface memory itself if its format is A8R8G8B8, and otherwise a 32-bit copy
 * in m_conversion that Unlock writes back through Upload. Render targets are read through a copy
 * in system memory. One lock can be open at a time, and m_lockKind tells Unlock how to end it.
 * Several methods take the renderer mutex again while holding it, so it has to be recursive.
 */
#include "core/render/TDxTextureData.h"

#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/render/PixelConversion.h"
#include "core/render/TDecodedPicture.h"
#include "core/render/TGfxDevice.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureHost.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cstring>

namespace TS50 {

namespace {

constexpr const char* kSourceFile = "dxtexturedata";

// Shared by all textures; FMT_UNKNOWN means that no device has been judged yet or that it accepted
// no candidate.
std::atomic<uint32_t> gAlphaFormat{Gfx::FMT_UNKNOWN};
std::atomic<uint32_t> gTargetFormat{Gfx::FMT_UNKNOWN};
std::atomic<uint32_t> gOpaqueFormat{Gfx::FMT_UNKNOWN};

// In order of preference. A8R8G8B8 leads, the one format that Lock can hand out without a
// conversion.
constexpr uint32_t kAlphaCandidates[] = {Gfx::FMT_A8R8G8B8,   Gfx::FMT_A8B8G8R8, Gfx::FMT_A1R5G5B5,
                                         Gfx::FMT_A4R4G4B4,   Gfx::FMT_A8R3G3B2, Gfx::FMT_A2B10G10R10,
                                         Gfx::FMT_A2R10G10B10};
// None of these is A8R8G8B8, so locking an opaque texture goes through the conversion copy.
constexpr uint32_t kOpaqueCandidates[] = {Gfx::FMT_X8R8G8B8, Gfx::FMT_X8B8G8R8, Gfx::FMT_R8G8B8,
                                          Gfx::FMT_R5G6B5,   Gfx::FMT_X1R5G5B5, Gfx::FMT_X4R4G4B4};

template <size_t N>
uint32_t FirstAccepted(const TGfxDevice& device, const uint32_t (&candidates)[N], uint32_t usage) {
    for (uint32_t format : candidates)
        if (device.CheckTextureFormat(format, usage)) return format;
    return Gfx::FMT_UNKNOWN;
}

// The smallest power of two that is at least 2 and not below the side.
uint32_t PowerOfTwoAtLeast(uint32_t side) {
    // 300 gives 512, 256 stays 256 and 1 gives 2. The upper bound in the loop keeps the shift from
    // overflowing to 0, which would never end.
    uint32_t size = 2;
    while (size < side && size < 0x80000000u)
        size <<= 1;
    return size;
}

// Turns a device result into a bool and traces a failure with the line the caller passes in.
bool Check(TGfxResult result, int line) {
    if (Gfx::Succeeded(result)) return true;
    TraceDxError(static_cast<unsigned>(result), kSourceFile, line);
    return false;
}

} // namespace

TDxTextureData::~TDxTextureData() {
    // An open lock is ended first, as Unlock needs the surfaces that ReleaseDevice drops.
    if (m_lockKind != TLockKind::kNone) Unlock();
    ReleaseDevice();
}

// Stores whatever was found, but returns true only if the device has a format for each of the
// three uses.
bool TDxTextureData::ChooseFormats(const TGfxDevice& device) {
    gAlphaFormat = FirstAccepted(device, kAlphaCandidates, 0);
    gTargetFormat = FirstAccepted(device, kAlphaCandidates, Gfx::USAGE_RENDERTARGET);
    gOpaqueFormat = FirstAccepted(device, kOpaqueCandidates, 0);
    return gAlphaFormat != Gfx::FMT_UNKNOWN && gTargetFormat != Gfx::FMT_UNKNOWN &&
           gOpaqueFormat != Gfx::FMT_UNKNOWN;
}

uint32_t TDxTextureData::GetAlphaFormat() {
    return gAlphaFormat;
}
uint32_t TDxTextureData::GetRenderTargetFormat() {
    return gTargetFormat;
}
uint32_t TDxTextureData::GetOpaqueFormat() {
    return gOpaqueFormat;
}

uint32_t TDxTextureData::ChooseFormat() const {
    // The target flag goes before the alpha flag: a render target gets its own format with or
    // without kAlpha.
    if (flagsA & kRenderTarget) return gTargetFormat;
    return (flagsA & kAlpha) ? gAlphaFormat : gOpaqueFormat;
}

void TDxTextureData::ReleaseDevice() {
    // The loader thread may be filling this texture: it does so under the renderer mutex.
    TMutexLock lock(GetTextureHost()->GetRendererMutex());
    m_texture.reset();
    m_systemSurface.reset();
}

bool TDxTextureData::Create(uint32_t width, uint32_t height, bool clear) {
    // Recorded even if no texture can be made now, because Restore creates it later from these
    // sizes.
    imageWidth = width;
    imageHeight = height;
    TTextureHost* host = GetTextureHost();
    TGfxDevice* device = host->GetDevice();

    surfaceWidth = width;
    surfaceHeight = height;
    // Slow textures go to the scratch pool, which the device's size limits do not bind, so they
    // keep their exact size.
    if (!(flagsA & kSlow) && device != nullptr) {
        TGfxCaps caps;
        device->GetCaps(caps);
        if (caps.textureCaps & Gfx::PTEXTURECAPS_POW2) {
            // An image of 300 by 200 gets a surface of 512 by 256, or 512 by 512 if the device
            // wants squares.
            surfaceWidth = PowerOfTwoAtLeast(width);
            surfaceHeight = PowerOfTwoAtLeast(height);
            if ((caps.textureCaps & Gfx::PTEXTURECAPS_SQUAREONLY) && surfaceWidth != surfaceHeight) {
                const uint32_t side = std::max(surfaceWidth.load(), surfaceHeight.load());
                surfaceWidth = side;
                surfaceHeight = side;
            }
        }
    }
    // Without a usable device nothing is created now; the restore after the reset creates it.
    if (device == nullptr || !host->IsDeviceAvailable()) return true;

    // Formats are chosen when the platform judges the device; a device installed without that step
    // is judged here.
    if (gAlphaFormat == Gfx::FMT_UNKNOWN) ChooseFormats(*device);
    const bool mipmap = (flagsA & kMipmap) != 0;
    const bool target = (flagsA & kRenderTarget) != 0;
    const bool dynamic = (flagsA & kDynamic) != 0;
    uint32_t usage = mipmap ? uint32_t(Gfx::USAGE_AUTOGENMIPMAP) : 0u;
    if (target)
        usage |= Gfx::USAGE_RENDERTARGET;
    else if (dynamic)
        usage |= Gfx::USAGE_DYNAMIC;
    // Direct3D 9 allows neither dynamic textures nor render targets in the managed pool. Those in
    // the default pool must be released before a device reset, while managed ones survive it.
    uint32_t pool = (flagsA & kSlow)      ? Gfx::POOL_SCRATCH
                    : (dynamic || target) ? Gfx::POOL_DEFAULT
                                          : Gfx::POOL_MANAGED;

    std::shared_ptr<TGfxTexture> texture;
    // A level count of 0 asks for the full mipmap chain, 1 for the top level alone.
    if (!Check(device->CreateTexture(surfaceWidth, surfaceHeight, mipmap ? 0 : 1, usage, ChooseFormat(), pool,
                                     texture),
               __LINE__) ||
        !texture)
        return false;
    {
        // Created into a local first, then put in place together with its level count under the
        // mutex.
        TMutexLock lock(host->GetRendererMutex());
        m_texture = texture;
        m_levelCount = texture->GetLevelCount();
    }
    if (clear && !target) Clear();
    return true;
}

// Converts 32-bit pixels into the top level's own format. A dynamic texture is locked with
// discard, which gives up its old contents, so callers pass the whole image.
bool TDxTextureData::Upload(uint32_t width, uint32_t height, const uint32_t* pixels) {
    TMutexLock lock(GetTextureHost()->GetRendererMutex());
    if (!m_texture || pixels == nullptr) return false;
    TGfxLockedRect locked;
    if (!Check(
            m_texture->LockRect(0, locked, nullptr, (flagsA & kDynamic) ? uint32_t(Gfx::LOCK_DISCARD) : 0u),
            __LINE__))
        return false;
    TGfxSurfaceDesc desc;
    bool ok = Check(m_texture->GetLevelDesc(0, desc), __LINE__) &&
              WritePixelsToSurface(locked, desc, width, height, (flagsA & kAlpha) != 0, pixels);
    // The unlock stands first in the condition, so it also runs when the conversion has failed.
    return Check(m_texture->UnlockRect(0), __LINE__) && ok;
}

// Gives the decoded pixels to the device texture without a copy if format and size match exactly,
// and otherwise falls back to Upload. A 300 by 200 picture on a 512 by 256 surface is therefore
// copied.
bool TDxTextureData::UploadTaking(uint32_t width, uint32_t height, TDecodedPicture& picture) {
    // Only on little-endian machines do the decoded bytes, blue first and alpha last, have the
    // memory layout of A8R8G8B8.
    if constexpr (std::endian::native == std::endian::little) {
        TMutexLock lock(GetTextureHost()->GetRendererMutex());
        TGfxSurfaceDesc desc;
        auto* pixels = const_cast<uint8_t*>(picture.GetPixels());
        if (m_texture && pixels && (flagsA & kAlpha) && !IsLoaderHeldForDevice() &&
            m_texture->GetLevelDesc(0, desc) == Gfx::OK && desc.format == Gfx::FMT_A8R8G8B8 &&
            desc.width == width && desc.height == height &&
            m_texture->TakeLevelPixels(0, pixels, picture.GetRelease())) {
            // The texture owns the memory now, so the picture must let go of it or it would be
            // freed twice.
            picture.TakePixels();
            return true;
        }
    }
    return Upload(width, height, reinterpret_cast<const uint32_t*>(picture.GetPixels()));
}

// Copies the target's top level into a system memory surface and locks that, since a render target
// texture cannot be locked itself.
bool TDxTextureData::LockRenderTarget(uint32_t*& pixels, int& pitch, TLockMode mode) {
    TGfxDevice* device = GetTextureHost()->GetDevice();
    TGfxSurfaceDesc desc;
    if (device == nullptr || !Check(m_texture->GetLevelDesc(0, desc), __LINE__)) return false;
    // Made at the first lock and kept for later ones. Size and format equal the target's, as
    // GetRenderTargetData requires.
    if (!m_systemSurface) {
        std::shared_ptr<TGfxSurface> surface;
        if (!Check(device->CreateOffscreenPlainSurface(desc.width, desc.height, desc.format,
                                                       Gfx::POOL_SYSTEMMEM, surface),
                   __LINE__) ||
            !surface)
            return false;
        TGfxLockedRect locked;
        if (!Check(surface->LockRect(locked, nullptr, 0), __LINE__)) return false;
        // Cleared row by row, because the pitch can be larger than the bytes of a row.
        for (uint32_t y = 0; y < desc.height; ++y)
            std::memset(static_cast<uint8_t*>(locked.bits) + static_cast<size_t>(y) * locked.pitch, 0,
                        static_cast<size_t>(desc.width) * Gfx::BytesPerPixel(desc.format));
        surface->UnlockRect();
        m_systemSurface = surface;
    }
    std::shared_ptr<TGfxSurface> level;
    if (!Check(m_texture->GetSurfaceLevel(0, level), __LINE__) ||
        !Check(device->GetRenderTargetData(level, m_systemSurface), __LINE__))
        return false;

    TMutexLock lock(GetTextureHost()->GetRendererMutex());
    if (IsLoaderHeldForDevice()) return false;
    TGfxLockedRect locked;
    if (!Check(m_systemSurface->LockRect(locked, nullptr, Gfx::LOCK_READONLY), __LINE__)) return false;
    m_readOnly = mode == kLockReadOnly;
    if (desc.format == Gfx::FMT_A8R8G8B8) {
        pixels = static_cast<uint32_t*>(locked.bits);
        // The pitch is handed out in pixels, not bytes: 2048 bytes are 512 pixels.
        pitch = locked.pitch / 4;
        m_lockKind = TLockKind::kSystemSurface;
        return true;
    }
    m_conversion.assign(static_cast<size_t>(desc.width) * desc.height, 0);
    m_conversionWidth = desc.width;
    m_conversionHeight = desc.height;
    bool ok = ExtractSurface(desc.format, desc.width, desc.height, (flagsA & kAlpha) != 0,
                             m_conversion.data(), locked);
    // The pixels are in m_conversion by now, so the surface need not stay locked while the caller
    // works.
    Check(m_systemSurface->UnlockRect(), __LINE__);
    if (!ok) {
        m_conversion.clear();
        return false;
    }
    pixels = m_conversion.data();
    pitch = static_cast<int>(desc.width);
    m_lockKind = TLockKind::kConversion;
    return true;
}

// Fails without a texture or while another lock is open. The outputs are set only on success, and
// each successful call needs an Unlock.
bool TDxTextureData::Lock(uint32_t*& pixels, int& pitch, TLockMode mode) {
    if (!m_texture || m_lockKind != TLockKind::kNone) return false;
    if (flagsA & kRenderTarget) return LockRenderTarget(pixels, pitch, mode);

    uint32_t flags = 0;
    switch (mode) {
    case kLockReadWrite:
        break;
    case kLockReadOnly:
        flags = Gfx::LOCK_READONLY;
        break;
    case kLockWriteOnly:
        // Direct3D accepts discard only for dynamic textures; others are locked without a flag.
        flags = (flagsA & kDynamic) ? uint32_t(Gfx::LOCK_DISCARD) : 0u;
        break;
    default:
        return false;
    }
    TGfxSurfaceDesc desc;
    TGfxLockedRect locked;
    if (!Check(m_texture->GetLevelDesc(0, desc), __LINE__) ||
        !Check(m_texture->LockRect(0, locked, nullptr, flags), __LINE__))
        return false;
    m_readOnly = mode == kLockReadOnly;
    if (desc.format == Gfx::FMT_A8R8G8B8) {
        pixels = static_cast<uint32_t*>(locked.bits);
        pitch = locked.pitch / 4;
        // The surface stays locked until Unlock, as the caller works directly in its memory.
        m_lockKind = TLockKind::kDevice;
        return true;
    }
    // Covers the whole surface, not just the image, and starts at zero, so pixels that a
    // write-only caller leaves out become 0.
    m_conversion.assign(static_cast<size_t>(desc.width) * desc.height, 0);
    m_conversionWidth = desc.width;
    m_conversionHeight = desc.height;
    // A write-only lock skips reading the old pixels.
    bool ok = mode == kLockWriteOnly || ExtractSurface(desc.format, desc.width, desc.height,
                                                       (flagsA & kAlpha) != 0, m_conversion.data(), locked);
    // Released at once because the caller gets the copy; Upload locks the surface again when the
    // copy is written back.
    Check(m_texture->UnlockRect(0), __LINE__);
    if (!ok) {
        m_conversion.clear();
        return false;
    }
    pixels = m_conversion.data();
    pitch = static_cast<int>(desc.width);
    m_lockKind = TLockKind::kConversion;
    return true;
}

// Does nothing when no lock is open, so an extra call is harmless.
void TDxTextureData::Unlock() {
    TLockKind kind = m_lockKind;
    m_lockKind = TLockKind::kNone;
    switch (kind) {
    case TLockKind::kConversion:
        // A read-only copy is thrown away; any other replaces the surface's pixels.
        if (!m_readOnly) Upload(m_conversionWidth, m_conversionHeight, m_conversion.data());
        m_conversion.clear();
        // Asks for the memory back, since clear alone keeps the capacity.
        m_conversion.shrink_to_fit();
        break;
    case TLockKind::kSystemSurface:
        // ReleaseDevice leaves m_lockKind alone, so the surface may be gone by the time the lock
        // ends.
        if (m_systemSurface) Check(m_systemSurface->UnlockRect(), __LINE__);
        break;
    case TLockKind::kDevice:
        if (m_texture) Check(m_texture->UnlockRect(0), __LINE__);
        break;
    case TLockKind::kNone:
        break;
    }
}

// Zeroes the image's part of the surface; render targets are left as they are.
void TDxTextureData::Clear() {
    if (flagsA & kRenderTarget) return;
    TMutexLock lock(GetTextureHost()->GetRendererMutex());
    if (!m_texture || IsLoaderHeldForDevice()) return;
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!Lock(pixels, pitch, kLockWriteOnly)) {
        TraceLog("TDxTextureData::Clear failed to lock");
        return;
    }
    for (uint32_t y = 0; y < imageHeight; ++y)
        std::memset(pixels + static_cast<size_t>(y) * pitch, 0, static_cast<size_t>(imageWidth) * 4);
    // Needed for the zeros to reach the texture in the conversion case, where they have only gone
    // into the copy.
    Unlock();
}

// Copies an area, or the whole image if rect is null, so that its top-left corner lands at x, y.
// Both textures stay locked during the copy, and if the destination cannot be locked the source is
// unlocked again.
void TDxTextureData::CopyRect(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& destination) {
    if (!destination) return;
    TMutexLock lock(GetTextureHost()->GetRendererMutex());
    if (IsLoaderHeldForDevice()) return;
    uint32_t* source = nullptr;
    int sourcePitch = 0;
    if (!Lock(source, sourcePitch, kLockReadOnly)) return;
    uint32_t* target = nullptr;
    int targetPitch = 0;
    // Read and write, because a write-only conversion copy starts at zero and would wipe the
    // pixels around the area.
    if (!destination->Lock(target, targetPitch, kLockReadWrite)) {
        Unlock();
        return;
    }
    TRect area =
        rect ? *rect : TRect(0, 0, static_cast<int32_t>(imageWidth), static_cast<int32_t>(imageHeight));
    // Pixels outside either image are skipped, so that no caller can make a copy run out of bounds.
    const int targetWidth = destination->GetWidth();
    const int targetHeight = destination->GetHeight();
    for (int row = std::max(area.top, 0); row < std::min<int>(area.bottom, imageHeight); ++row) {
        // Measured from the unclipped area, so clipping does not shift the picture: with left -3
        // and x 5, column 0 lands at 8. With x -4 the first four columns are skipped.
        const int ty = y + row - area.top;
        if (ty < 0 || ty >= targetHeight) continue;
        for (int column = std::max(area.left, 0); column < std::min<int>(area.right, imageWidth); ++column) {
            const int tx = x + column - area.left;
            if (tx < 0 || tx >= targetWidth) continue;
            target[static_cast<size_t>(ty) * targetPitch + tx] =
                source[static_cast<size_t>(row) * sourcePitch + column];
        }
    }
    destination->Unlock();
    Unlock();
}

bool TDxTextureData::Restore() {
    // A load on the loader thread may be filling this storage meanwhile.
    TMutexLock lock(GetTextureHost()->GetRendererMutex());
    // A file texture that does not keep its pixels is reloaded by its owner.
    if (!sourceName.IsEmpty() && !(flagsA & kKeepPixels)) return true;
    // A texture that is still there is kept, and only its kept pixels, if any, are written again.
    if (!m_texture) {
        if (!Create(imageWidth, imageHeight, true)) {
            TraceLog(str::Printf("TDxTextureData::Restore: Failed to restore %dx%d texture (%d,%d)",
                                 static_cast<int>(imageWidth), static_cast<int>(imageHeight),
                                 static_cast<int>(surfaceWidth), static_cast<int>(surfaceHeight)));
            GetTextureHost()->SetBackEndOption("texture:create", "failure");
            return false;
        }
    }
    // If Create put the work off for lack of a device, there is still no texture and Upload
    // returns false. Without kept pixels a new texture stays cleared.
    if ((flagsA & kKeepPixels) && GetKeptPixels() != nullptr)
        return Upload(imageWidth, imageHeight, GetKeptPixels());
    return true;
}

void TDxTextureData::PreLoad() {
    // Asks Direct3D to bring a managed texture into device memory before its first use.
    if (m_texture) m_texture->PreLoad();
}

} // namespace TS50
