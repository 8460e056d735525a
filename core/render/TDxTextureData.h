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
    // Takes the picture's pixels where the level stores them unchanged: a picture with alpha in the
    // 32-bit format with alpha, exactly the level's size.
    bool UploadTaking(uint32_t width, uint32_t height, TDecodedPicture& picture) override;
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
    const std::shared_ptr<TGfxTexture>& GetDeviceTexture() const { return m_texture; }

private:
    // What an open lock handed out.
    enum class TLockKind { kNone, kDevice, kSystemSurface, kConversion };

    bool LockRenderTarget(uint32_t*& pixels, int& pitch, TLockMode mode);
    uint32_t ChooseFormat() const;

    std::shared_ptr<TGfxTexture> m_texture;
    uint32_t m_levelCount = 0;
    std::vector<uint32_t> m_conversion;
    uint32_t m_conversionWidth = 0;
    uint32_t m_conversionHeight = 0;
    bool m_readOnly = false;
    TLockKind m_lockKind = TLockKind::kNone;
    std::shared_ptr<TGfxSurface> m_systemSurface;
};

} // namespace TS50
