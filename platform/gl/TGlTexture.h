#pragma once

#include "core/render/TGfxTexture.h"
#include "platform/gl/TGlGarbage.h"

#include <memory>
#include <mutex>
#include <vector>

namespace TS50 {

class TGlStateCache;

// A plain texture of the OpenGL device. An ordinary texture keeps every level's pixels in memory
// (the source of truth, filled on any thread) and is sent to GL by the device on the main thread
// when it is next drawn with. A render target lives in GL only.
class TGlTexture : public TGfxTexture, public std::enable_shared_from_this<TGlTexture> {
public:
    TGlTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage, uint32_t format,
               uint32_t pool, std::shared_ptr<TGlGarbage> garbage);
    ~TGlTexture() override;

    uint32_t GetLevelCount() const override { return static_cast<uint32_t>(m_levels.size()); }
    void PreLoad() override {}
    TGfxResult GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const override;
    TGfxResult GetSurfaceLevel(uint32_t level, std::shared_ptr<TGfxSurface>& surface) override;
    TGfxResult LockRect(uint32_t level, TGfxLockedRect& locked, const TGfxRect* rect,
                        uint32_t flags) override;
    TGfxResult UnlockRect(uint32_t level) override;

    // --- For the device (main thread) ---
    bool IsRenderTarget() const { return (m_usage & 0x1u) != 0; }
    bool AutoMipmaps() const;
    uint32_t Format() const { return m_format; }
    uint32_t Width(uint32_t level = 0) const { return m_levels[level].width; }
    uint32_t Height(uint32_t level = 0) const { return m_levels[level].height; }
    // The GL texture; 0 before the first Prepare.
    uint32_t Name() const { return m_name; }
    // The GL texture, made when missing, with the levels that changed since the last call uploaded.
    // Binds it to the unit only when it has to make or fill it.
    uint32_t Prepare(struct TGlFunctions& gl, TGlStateCache& state, uint32_t unit);
    // The depth buffer used when this render target is drawn into with the screen's depth surface.
    uint32_t PrivateDepth(struct TGlFunctions& gl);
    // Sampler parameters last set on the GL texture (so they are set only when they change).
    int appliedParams[4] = {-1, -1, -1, -1};
    // Drops the GL objects (a device reset); pixels stay.
    void ReleaseGl();

private:
    struct TFreePixels {
        void operator()(uint8_t* pixels) const;
    };
    struct Level {
        uint32_t width = 0;
        uint32_t height = 0;
        // Zeroed when made, without writing pages the system hands out zeroed (calloc): a picture
        // that fills the level at once costs no clearing pass first.
        std::unique_ptr<uint8_t, TFreePixels> pixels;
        bool locked = false;
        bool writing = false; // the open lock may change the pixels
        bool dirty = true;
    };

    uint32_t m_usage;
    uint32_t m_format;
    uint32_t m_pool;
    std::vector<Level> m_levels;
    mutable std::mutex m_mutex;
    std::shared_ptr<TGlGarbage> m_garbage;
    uint32_t m_name = 0;
    uint32_t m_depth = 0;
};

} // namespace TS50
