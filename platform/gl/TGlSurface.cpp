/*
 * Gives the device's different surfaces one interface, with the behaviour chosen by m_kind. A
 * texture level keeps no pixels here: describing, locking and unlocking it go on to its texture. A
 * Memory surface owns its pixels and allows one open lock at a time. A Depth surface makes its
 * renderbuffer when first asked and hands it to the garbage list when it ends.
 */
#include "platform/gl/TGlSurface.h"

#include "platform/gl/TGlFunctions.h"
#include "platform/gl/TGlTexture.h"

namespace TS50 {

TGlSurface::TGlSurface(Kind kind, uint32_t width, uint32_t height, uint32_t format, uint32_t pool,
                       std::shared_ptr<TGlGarbage> garbage)
    : m_kind(kind), m_width(width), m_height(height), m_format(format), m_pool(pool),
      m_garbage(std::move(garbage)) {
    if (m_kind == Kind::Memory) m_pixels.resize(static_cast<size_t>(Pitch()) * height);
}

// The sizes and format are read before the pointer is moved, because members are set up in the
// order the class declares them and m_texture comes later. Declared ahead of m_width, it would
// leave an empty pointer to read through.
TGlSurface::TGlSurface(std::shared_ptr<TGlTexture> texture, uint32_t level)
    : m_kind(Kind::TextureLevel), m_width(texture->Width(level)), m_height(texture->Height(level)),
      m_format(texture->Format()), m_pool(Gfx::POOL_DEFAULT), m_texture(std::move(texture)), m_level(level) {}

TGlSurface::~TGlSurface() {
    if (m_renderbuffer && m_garbage) m_garbage->AddRenderbuffer(m_renderbuffer);
}

uint32_t TGlSurface::Pitch() const {
    return m_width * Gfx::BytesPerPixel(m_format);
}

TGfxResult TGlSurface::GetDesc(TGfxSurfaceDesc& desc) const {
    if (m_kind == Kind::TextureLevel) return m_texture->GetLevelDesc(m_level, desc);
    uint32_t usage = 0;
    if (m_kind == Kind::BackBuffer) usage = Gfx::USAGE_RENDERTARGET;
    if (m_kind == Kind::ScreenDepth || m_kind == Kind::Depth) usage = Gfx::USAGE_DEPTHSTENCIL;
    desc = TGfxSurfaceDesc{m_format, usage, m_pool, m_width, m_height, 0};
    return Gfx::OK;
}

TGfxResult TGlSurface::LockRect(TGfxLockedRect& locked, const TGfxRect* rect, uint32_t flags) {
    if (m_kind == Kind::TextureLevel) return m_texture->LockRect(m_level, locked, rect, flags);
    if (m_kind != Kind::Memory || m_locked) return Gfx::ERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
        if (rect->left < 0 || rect->top < 0 || rect->left >= rect->right || rect->top >= rect->bottom ||
            rect->right > static_cast<int32_t>(m_width) || rect->bottom > static_cast<int32_t>(m_height))
            return Gfx::ERR_INVALIDCALL;
        // With 4 bytes a pixel and a width of 100, a rect at left 10, top 2 starts at 2 * 400 + 10
        // * 4 = 840. The pitch handed out stays that of the whole surface.
        offset = static_cast<size_t>(rect->top) * Pitch() +
                 static_cast<size_t>(rect->left) * Gfx::BytesPerPixel(m_format);
    }
    m_locked = true;
    locked.pitch = static_cast<int32_t>(Pitch());
    locked.bits = m_pixels.data() + offset;
    return Gfx::OK;
}

TGfxResult TGlSurface::UnlockRect() {
    if (m_kind == Kind::TextureLevel) return m_texture->UnlockRect(m_level);
    if (!m_locked) return Gfx::ERR_INVALIDCALL;
    m_locked = false;
    return Gfx::OK;
}

uint32_t TGlSurface::Renderbuffer(TGlFunctions& gl) {
    if (m_kind != Kind::Depth) return 0;
    if (!m_renderbuffer) {
        gl.GenRenderbuffers(1, &m_renderbuffer);
        gl.BindRenderbuffer(GL_RENDERBUFFER, m_renderbuffer);
        const GLenum format = m_format == Gfx::FMT_D16   ? GL_DEPTH_COMPONENT16
                              : m_format == Gfx::FMT_D32 ? GL_DEPTH_COMPONENT24
                                                         : GL_DEPTH24_STENCIL8;
        gl.RenderbufferStorage(GL_RENDERBUFFER, format, static_cast<GLsizei>(m_width),
                               static_cast<GLsizei>(m_height));
    }
    return m_renderbuffer;
}

// Changes the recorded size only: m_pixels and a renderbuffer already made keep theirs.
void TGlSurface::Resize(uint32_t width, uint32_t height) {
    m_width = width;
    m_height = height;
}

} // namespace TS50
