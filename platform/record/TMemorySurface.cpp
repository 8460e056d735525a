/*
 * Keeps the pixels in one tightly packed buffer and hands out raw pointers into it between
 * LockRect and UnlockRect. One lock is allowed at a time, and the lock flags have no effect.
 */
#include "platform/record/TMemorySurface.h"

namespace TS50 {

// m_pixels is sized from m_pitch, so m_pitch must stay declared before it in the class.
TMemorySurface::TMemorySurface(uint32_t width, uint32_t height, uint32_t format, uint32_t usage,
                               uint32_t pool, bool lockable)
    : m_pitch(width * Gfx::BytesPerPixel(format)), m_lockable(lockable),
      m_pixels(static_cast<size_t>(m_pitch) * height) {
    m_desc.format = format;
    m_desc.usage = usage;
    m_desc.pool = pool;
    m_desc.width = width;
    m_desc.height = height;
}

TGfxResult TMemorySurface::GetDesc(TGfxSurfaceDesc& desc) const {
    desc = m_desc;
    return Gfx::OK;
}

TGfxResult TMemorySurface::LockRect(TGfxLockedRect& locked, const TGfxRect* rect, uint32_t flags) {
    if (!m_lockable || m_locked || m_pixels.empty()) return Gfx::ERR_INVALIDCALL;
    size_t offset = 0;
    if (rect) {
        // right and bottom are exclusive, so they may equal the width and height; empty or
        // reversed rectangles are refused.
        if (rect->left < 0 || rect->top < 0 || rect->right > static_cast<int32_t>(m_desc.width) ||
            rect->bottom > static_cast<int32_t>(m_desc.height) || rect->left >= rect->right ||
            rect->top >= rect->bottom)
            return Gfx::ERR_INVALIDCALL;
        // With width 64 and 4 bytes per pixel the pitch is 256, so left 3, top 2 starts at byte 2
        // * 256 + 3 * 4 = 524.
        offset = static_cast<size_t>(rect->top) * m_pitch +
                 static_cast<size_t>(rect->left) * Gfx::BytesPerPixel(m_desc.format);
    }
    m_locked = true;
    locked.pitch = static_cast<int32_t>(m_pitch);
    locked.bits = m_pixels.data() + offset;
    return Gfx::OK;
}

TGfxResult TMemorySurface::UnlockRect() {
    if (!m_locked) return Gfx::ERR_INVALIDCALL;
    m_locked = false;
    return Gfx::OK;
}

} // namespace TS50
