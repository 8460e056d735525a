#pragma once

#include "core/render/TGfxSurface.h"
#include "core/render/TGfxTexture.h"
#include "core/render/TTextureData.h"

#include <memory>
#include <vector>

namespace TS50 {

class TGfxDevice;

// Texture storage on the graphics device: the device texture in a format the device supports,
// conversion between engine pixels and that format, locks, copies, clears and the rebuild after a
// device reset. Device textures keep their pixels in memory the CPU reaches (the device uploads them
// when the texture is drawn with), so storage may be created and filled on the loader thread.
class TDxTextureData : public TTextureData {
public:
    TDxTextureData() = default;
    ~TDxTextureData() override;

    void ReleaseDevice() override;
    bool Restore() override;
    bool Upload(uint32_t width, uint32_t height, const uint32_t* pixels) override;
    bool Create(uint32_t width, uint32_t height, bool clear) override;
    void CopyRect(int x, int y, const TRect* rect, const std::shared_ptr<TTexture>& destination) override;
    void Clear() override;
    bool Lock(uint32_t*& pixels, int& pitch, TLockMode mode) override;
    void Unlock() override;
    void PreLoad() override;

    // Chooses the process-wide alpha, render-target and opaque formats from the device's answers; false
    // (and the device is unusable) unless all three were found.
    static bool ChooseFormats(const TGfxDevice& device);
    static uint32_t GetAlphaFormat();
    static uint32_t GetRenderTargetFormat();
    static uint32_t GetOpaqueFormat();

    // The device texture, or null while there is none.
    const std::shared_ptr<TGfxTexture>& GetDeviceTexture() const { return mTexture; }

private:
    // What an open lock handed out.
    enum class TLockKind { kNone, kDevice, kSystemSurface, kConversion };

    bool LockRenderTarget(uint32_t*& pixels, int& pitch, TLockMode mode);
    uint32_t ChooseFormat() const;

    std::shared_ptr<TGfxTexture> mTexture;
    uint32_t mLevelCount = 0;
    std::vector<uint32_t> mConversion;
    uint32_t mConversionWidth = 0;
    uint32_t mConversionHeight = 0;
    bool mReadOnly = false;
    TLockKind mLockKind = TLockKind::kNone;
    std::shared_ptr<TGfxSurface> mSystemSurface;
};

} // namespace TS50
