/*
 * Keeps the pixels of all faces and levels in memory and mirrors them in a GL cube texture.
 * LockRect hands out a level's bytes, UnlockRect marks the texture dirty after a write, and the
 * next Prepare sends the whole cube. The mutex covers the lock flags, the dirty mark and the
 * upload. Losing the GL name costs nothing but another upload, since the memory copy stays.
 */
#include "platform/gl/TGlCubeTexture.h"

#include "platform/gl/TGlFormat.h"
#include "platform/gl/TGlFunctions.h"
#include "platform/gl/TGlStateCache.h"

#include <algorithm>

namespace TS50 {

TGlCubeTexture::TGlCubeTexture(uint32_t edge, uint32_t levels, uint32_t format, uint32_t pool,
                               std::shared_ptr<TGlGarbage> garbage)
    : m_edge(edge), m_levelCount(levels), m_format(format), m_pool(pool), m_garbage(std::move(garbage)) {
    // Zero levels asks for the full chain down to one texel: an edge of 8 gives 8, 4, 2 and 1, so
    // four levels.
    if (m_levelCount == 0) {
        m_levelCount = 1;
        for (uint32_t side = edge; side > 1; side /= 2)
            ++m_levelCount;
    }
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < m_levelCount; ++level) {
            Face f;
            f.edge = std::max(edge >> level, 1u);
            f.pixels.resize(static_cast<size_t>(f.edge) * f.edge * Gfx::BytesPerPixel(format));
            m_faces.push_back(std::move(f));
        }
    }
}

TGlCubeTexture::~TGlCubeTexture() {
    ReleaseGl();
}

// Hands the name to the garbage list, as there are no GL functions at hand here; the device
// deletes it later. Marking the texture dirty makes the next Prepare fill a new one.
void TGlCubeTexture::ReleaseGl() {
    if (m_name) m_garbage->AddTexture(m_name);
    m_name = 0;
    m_dirty = true;
}

TGfxResult TGlCubeTexture::GetLevelDesc(uint32_t level, TGfxSurfaceDesc& desc) const {
    if (level >= m_levelCount) return Gfx::ERR_INVALIDCALL;
    const uint32_t edge = std::max(m_edge >> level, 1u);
    desc = TGfxSurfaceDesc{m_format, 0, m_pool, edge, edge, 0};
    return Gfx::OK;
}

TGfxResult TGlCubeTexture::LockRect(uint32_t face, uint32_t level, TGfxLockedRect& locked,
                                    const TGfxRect* rect, uint32_t flags) {
    // Only whole levels can be locked; a rectangle is refused.
    if (face >= 6 || level >= m_levelCount || rect) return Gfx::ERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_mutex);
    Face& f = m_faces[face * m_levelCount + level];
    if (f.locked) return Gfx::ERR_INVALIDCALL;
    f.locked = true;
    f.writing = !(flags & Gfx::LOCK_READONLY);
    locked.pitch = static_cast<int32_t>(f.edge * Gfx::BytesPerPixel(m_format));
    // The vectors keep their size after construction, so this pointer stays good while the level
    // is locked.
    locked.bits = f.pixels.data();
    return Gfx::OK;
}

TGfxResult TGlCubeTexture::UnlockRect(uint32_t face, uint32_t level) {
    if (face >= 6 || level >= m_levelCount) return Gfx::ERR_INVALIDCALL;
    std::lock_guard<std::mutex> lock(m_mutex);
    Face& f = m_faces[face * m_levelCount + level];
    if (!f.locked) return Gfx::ERR_INVALIDCALL;
    f.locked = false;
    if (f.writing) m_dirty = true;
    f.writing = false;
    return Gfx::OK;
}

uint32_t TGlCubeTexture::Prepare(TGlFunctions& gl, TGlStateCache& state, uint32_t unit) {
    TGlFormat format;
    if (!TGlFormat::For(m_format, format)) return 0;
    if (!m_name) {
        gl.GenTextures(1, &m_name);
        state.BindTexture(unit, GL_TEXTURE_CUBE_MAP, m_name);
        // GL expects a far longer chain by default and would treat the texture as incomplete
        // without this limit.
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAX_LEVEL, static_cast<GLint>(m_levelCount - 1));
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MIN_FILTER,
                         m_levelCount > 1 ? GL_LINEAR_MIPMAP_LINEAR : GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
        gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
        if (format.opaque) gl.TexParameteri(GL_TEXTURE_CUBE_MAP, GL_TEXTURE_SWIZZLE_A, GL_ONE);
    }
    // Held through the upload, so that no level can be locked for writing while GL reads it.
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_dirty) return m_name;
    for (const Face& f : m_faces)
        if (f.writing) return m_name; // sent once every face is unlocked
    // Needed for a texture made by an earlier call, which the block above did not bind.
    state.BindTexture(unit, GL_TEXTURE_CUBE_MAP, m_name);
    // Rows are stored without padding. With GL's usual alignment of 4, a one-texel row of 2 bytes
    // would be read as 4.
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 1);
    // The device's face order (+x, -x, +y, -y, +z, -z) is GL's as well.
    for (uint32_t face = 0; face < 6; ++face) {
        for (uint32_t level = 0; level < m_levelCount; ++level) {
            const Face& f = m_faces[face * m_levelCount + level];
            gl.TexImage2D(GL_TEXTURE_CUBE_MAP_POSITIVE_X + face, static_cast<GLint>(level),
                          static_cast<GLint>(format.internalFormat), static_cast<GLsizei>(f.edge),
                          static_cast<GLsizei>(f.edge), 0, format.format, format.type, f.pixels.data());
        }
    }
    gl.PixelStorei(GL_UNPACK_ALIGNMENT, 4);
    m_dirty = false;
    return m_name;
}

} // namespace TS50
