#pragma once

#include "core/render/TGfxCubeTexture.h"
#include "platform/gl/TGlGarbage.h"

#include <memory>
#include <mutex>
#include <vector>

namespace TS50 {

struct TGlFunctions;
class TGlStateCache;

// A cube texture of the OpenGL device: six faces kept in memory, sent to GL when next drawn with.
class TGlCubeTexture : public TGfxCubeTexture {
public:
    TGlCubeTexture(uint32_t edge, uint32_t levels, uint32_t format, uint32_t pool,
                   std::shared_ptr<TGlGarbage> garbage);
    ~TGlCubeTexture() override;

    uint32_t GetLevelCount() const override { return m_levelCount; }
    void PreLoad() override {}
    TGfxResult GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const override;
    TGfxResult LockRect(uint32_t face, uint32_t level, TGfxLockedRect& locked, const TGfxRect* rect,
                        uint32_t flags) override;
    TGfxResult UnlockRect(uint32_t face, uint32_t level) override;

    // The GL texture, made and filled when needed (main thread); bound to the unit only then.
    uint32_t Prepare(TGlFunctions& gl, TGlStateCache& state, uint32_t unit);
    void ReleaseGl();

private:
    struct Face {
        uint32_t edge = 0;
        std::vector<uint8_t> pixels;
        bool locked = false;
        bool writing = false;
    };

    uint32_t m_edge;
    uint32_t m_levelCount;
    uint32_t m_format;
    uint32_t m_pool;
    std::vector<Face> m_faces; // face * levels + level
    bool m_dirty = true;
    std::mutex m_mutex;
    std::shared_ptr<TGlGarbage> m_garbage;
    uint32_t m_name = 0;
};

} // namespace TS50
