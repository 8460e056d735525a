#pragma once

#include "core/base/TRect.h"
#include "core/base/str.h"
#include "core/render/TDecodedPicture.h"
#include "core/render/TLockMode.h"
#include "core/render/TUVRect.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace TS50 {

class TDecodedPicture;
class TTexture;
class TTextureCharge;

// The pixels of a surface texture: what the picture is (names, sizes, flags, kept pixels) and the
// storage operations that a device implementation supplies. A storage lives as long as its texture.
class TTextureData {
public:
    // Flag byte A.
    static constexpr uint8_t kSmallerThanSurface = 0x01;
    static constexpr uint8_t kRenderTarget = 0x02;
    static constexpr uint8_t kAlpha = 0x04;
    static constexpr uint8_t kAlphaFromFile = 0x08;
    static constexpr uint8_t kMipmap = 0x10;
    static constexpr uint8_t kSlow = 0x20;
    static constexpr uint8_t kDynamic = 0x40;
    static constexpr uint8_t kKeepPixels = 0x80;
    // Flag byte B.
    static constexpr uint8_t kBlank = 0x01;
    static constexpr uint8_t kLockOpen = 0x02;
    static constexpr uint8_t kNoRotate = 0x04;

    TTextureData() = default;
    TTextureData(const TTextureData&) = delete;
    TTextureData& operator=(const TTextureData&) = delete;
    // Frees the kept pixels through the codec that made them.
    virtual ~TTextureData();

    // Drops the device objects; sizes, names, flags and kept pixels stay.
    virtual void ReleaseDevice() = 0;
    // Rebuilds after a device reset.
    virtual bool Restore() = 0;
    // Writes width x height engine pixels (rows of width) into level 0.
    virtual bool Upload(uint32_t width, uint32_t height, const uint32_t* pixels) = 0;
    // Upload of a decoded picture's pixels; a storage that can keep them as they are takes them from
    // the picture instead of copying them.
    virtual bool UploadTaking(uint32_t width, uint32_t height, TDecodedPicture& picture);
    // Records the image size, chooses the surface size and creates the device texture.
    virtual bool Create(uint32_t width, uint32_t height, bool clear) = 0;
    // Copies a rectangle (the whole image when null) into the destination at (x, y).
    virtual void CopyRect(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& destination) = 0;
    // Zeroes the image area.
    virtual void Clear() = 0;
    // Mode 0 read and write, 1 read only, 2 write only (old contents undefined); the pitch is in pixels.
    virtual bool Lock(uint32_t*& pixels, int& pitch, TLockMode mode) = 0;
    virtual void Unlock() = 0;
    // Asks the device to make the texture resident.
    virtual void PreLoad() {}
    // Compressed PVR textures exist only on another platform: always refused.
    virtual bool LoadPvr(const str& colourFile, const str& alphaFile);

    // Decodes the named image file (with its "?" options) and the mask, then creates and fills the
    // device texture. The load of a surface texture, on whichever thread loads it; it is given its
    // own copies of the names, as searching a text updates the text's cache. A picture decoded
    // before for the same names (TDecodedPicture::Decode) is used instead of decoding again.
    bool Load(const str& name, const str& mask, std::unique_ptr<TDecodedPicture> picture = nullptr);

    // Keeps decoded pixels for restores; they are freed by the given codec function.
    void KeepPixels(unsigned char* pixels, void (*release)(unsigned char*));
    const uint32_t* GetKeptPixels() const { return reinterpret_cast<const uint32_t*>(keptPixels); }

    // Set when the texture is made; a load writes them only when they change (a mask option).
    str sourceName;
    str maskName;
    // Written by a load on the loader thread while the main thread may ask: atomic.
    std::atomic<uint32_t> imageWidth{0};
    std::atomic<uint32_t> imageHeight{0};
    std::atomic<uint32_t> surfaceWidth{0};
    std::atomic<uint32_t> surfaceHeight{0};
    TUVRect uvRect;
    std::atomic<uint8_t> flagsA{0};
    std::atomic<uint8_t> flagsB{0};
    // What the first load's decoded picture is charged to, when the texture was made for a file
    // that names it (TTextureCharge); dropped by that load.
    std::shared_ptr<TTextureCharge> charge;

private:
    void KeepNames(const str& name, const str& mask);

    unsigned char* keptPixels = nullptr;
    void (*releaseKept)(unsigned char*) = nullptr;
};

} // namespace TS50
