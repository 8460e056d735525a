#pragma once

#include "core/render/TGfxSurface.h"
#include "platform/gl/TGlGarbage.h"

#include <memory>
#include <vector>

namespace TS50 {

class TGlTexture;
struct TGlFunctions;

// A surface of the OpenGL device: the back buffer, the screen's depth buffer, a depth surface of
// our own (a GL renderbuffer), an off-screen surface in memory, or one level of a texture.
class TGlSurface : public TGfxSurface {
public:
    enum class Kind { BackBuffer, ScreenDepth, Depth, Memory, TextureLevel };

    TGlSurface(Kind kind, uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
               std::shared_ptr<TGlGarbage> garbage);
    TGlSurface(std::shared_ptr<TGlTexture> texture, uint32_t level);
    ~TGlSurface() override;

    TGfxResult GetDesc(TGfxSurfaceDesc& desc) const override;
    TGfxResult LockRect(TGfxLockedRect& locked, const TGfxRect* rect, uint32_t flags) override;
    TGfxResult UnlockRect() override;

    Kind GetKind() const { return m_kind; }
    const std::shared_ptr<TGlTexture>& Texture() const { return m_texture; }
    uint32_t Level() const { return m_level; }
    uint32_t Width() const { return m_width; }
    uint32_t Height() const { return m_height; }
    // Memory surfaces: the pixels, rows top to bottom.
    uint8_t* Bits() { return m_pixels.data(); }
    uint32_t Pitch() const;
    // Depth surfaces: the GL renderbuffer, made when missing.
    uint32_t Renderbuffer(TGlFunctions& gl);
    bool HasStencil() const { return m_format == Gfx::FMT_D24S8; }
    // The back buffer's size follows the window.
    void Resize(uint32_t width, uint32_t height);

private:
    Kind m_kind;
    uint32_t m_width;
    uint32_t m_height;
    uint32_t m_format;
    uint32_t m_pool;
    std::shared_ptr<TGlTexture> m_texture;
    uint32_t m_level = 0;
    std::vector<uint8_t> m_pixels;
    bool m_locked = false;
    uint32_t m_renderbuffer = 0;
    std::shared_ptr<TGlGarbage> m_garbage;
};

} // namespace TS50
