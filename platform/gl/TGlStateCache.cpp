/*
 * Filters OpenGL state calls: each setter compares the wanted value with the one recorded, and
 * only on a difference records it and calls GL. Invalidate marks every record as unknown, which
 * makes the next setters send again. The records hold only as long as the same state is not
 * changed by direct GL calls. Texture binds are recorded per unit and target, and depend on the
 * active unit, which is tracked as well.
 */
#include "platform/gl/TGlStateCache.h"

#include "platform/gl/TGlFunctions.h"

#include <algorithm>
#include <iterator>

namespace TS50 {

// Most records take the kUnknown value, which no enum, flag or mask passed here equals. The
// rectangles and the depth range have flags instead, and their old numbers stay in place unread
// until the next set.
void TGlStateCache::Invalidate() {
    std::fill(std::begin(m_enabled), std::end(m_enabled), kUnknown);
    std::fill(std::begin(m_blendFunc), std::end(m_blendFunc), kUnknown);
    std::fill(std::begin(m_blendEquation), std::end(m_blendEquation), kUnknown);
    m_depthFunc = kUnknown;
    m_depthMask = kUnknown;
    m_colorMask = kUnknown;
    m_cullFace = kUnknown;
    m_frontFace = kUnknown;
    m_polygonMode = kUnknown;
    m_scissorKnown = false;
    m_viewportKnown = false;
    m_depthRangeKnown = false;
    m_program = kUnknown;
    m_vertexArray = kUnknown;
    m_drawFramebuffer = kUnknown;
    m_activeUnit = kUnknown;
    for (auto& unit : m_textures)
        std::fill(std::begin(unit), std::end(unit), kUnknown);
}

// The capability must be one of the four tracked ones: whatever is not blend, depth test or cull
// face shares the scissor test's record.
void TGlStateCache::Enable(GLenum capability, bool on) {
    const int index = capability == GL_BLEND        ? kBlend
                      : capability == GL_DEPTH_TEST ? kDepthTest
                      : capability == GL_CULL_FACE  ? kCullFace
                                                    : kScissorTest;
    const uint32_t value = on ? 1 : 0;
    if (m_enabled[index] == value) return;
    m_enabled[index] = value;
    if (on)
        m_gl.Enable(capability);
    else
        m_gl.Disable(capability);
}

void TGlStateCache::BlendFunc(GLenum source, GLenum destination, GLenum sourceAlpha,
                              GLenum destinationAlpha) {
    // The four factors go to GL in one call, so a difference in any one of them sends them all.
    const uint32_t wanted[4] = {source, destination, sourceAlpha, destinationAlpha};
    if (std::equal(std::begin(wanted), std::end(wanted), m_blendFunc)) return;
    std::copy(std::begin(wanted), std::end(wanted), m_blendFunc);
    m_gl.BlendFuncSeparate(source, destination, sourceAlpha, destinationAlpha);
}

void TGlStateCache::BlendEquation(GLenum color, GLenum alpha) {
    if (m_blendEquation[0] == color && m_blendEquation[1] == alpha) return;
    m_blendEquation[0] = color;
    m_blendEquation[1] = alpha;
    m_gl.BlendEquationSeparate(color, alpha);
}

void TGlStateCache::DepthFunc(GLenum function) {
    if (m_depthFunc == function) return;
    m_depthFunc = function;
    m_gl.DepthFunc(function);
}

// Clearing the depth buffer obeys this mask too, so it must be on before a depth clear.
void TGlStateCache::DepthMask(bool on) {
    const uint32_t value = on ? 1 : 0;
    if (m_depthMask == value) return;
    m_depthMask = value;
    m_gl.DepthMask(on ? GL_TRUE : GL_FALSE);
}

void TGlStateCache::ColorMask(uint32_t mask) {
    // Higher bits are dropped before the comparison, so 0x1F and 0xF count as the same mask and
    // kUnknown can never match. A mask of 5 (binary 0101) enables red and blue only.
    mask &= 0xF;
    if (m_colorMask == mask) return;
    m_colorMask = mask;
    m_gl.ColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
}

void TGlStateCache::CullFace(GLenum face) {
    if (m_cullFace == face) return;
    m_cullFace = face;
    m_gl.CullFace(face);
}

void TGlStateCache::FrontFace(GLenum winding) {
    if (m_frontFace == winding) return;
    m_frontFace = winding;
    m_gl.FrontFace(winding);
}

void TGlStateCache::PolygonMode(GLenum mode) {
    if (m_polygonMode == mode) return;
    m_polygonMode = mode;
    // The core profile accepts no other face argument, so one record covers both sides.
    m_gl.PolygonMode(GL_FRONT_AND_BACK, mode);
}

void TGlStateCache::Scissor(GLint x, GLint y, GLsizei width, GLsizei height) {
    const GLint wanted[4] = {x, y, width, height};
    // The flag is needed because every GLint is a possible coordinate, which leaves no number free
    // to mean unknown.
    if (m_scissorKnown && std::equal(std::begin(wanted), std::end(wanted), m_scissor)) return;
    std::copy(std::begin(wanted), std::end(wanted), m_scissor);
    m_scissorKnown = true;
    m_gl.Scissor(x, y, width, height);
}

void TGlStateCache::Viewport(GLint x, GLint y, GLsizei width, GLsizei height) {
    const GLint wanted[4] = {x, y, width, height};
    if (m_viewportKnown && std::equal(std::begin(wanted), std::end(wanted), m_viewport)) return;
    std::copy(std::begin(wanted), std::end(wanted), m_viewport);
    m_viewportKnown = true;
    m_gl.Viewport(x, y, width, height);
}

void TGlStateCache::DepthRange(float nearZ, float farZ) {
    if (m_depthRangeKnown && m_depthRange[0] == nearZ && m_depthRange[1] == farZ) return;
    m_depthRange[0] = nearZ;
    m_depthRange[1] = farZ;
    m_depthRangeKnown = true;
    m_gl.DepthRange(nearZ, farZ);
}

void TGlStateCache::UseProgram(GLuint program) {
    if (m_program == program) return;
    m_program = program;
    m_gl.UseProgram(program);
}

void TGlStateCache::BindVertexArray(GLuint array) {
    if (m_vertexArray == array) return;
    m_vertexArray = array;
    m_gl.BindVertexArray(array);
}

// Only the draw binding is recorded. The read binding can be changed directly without making this
// record wrong.
void TGlStateCache::BindDrawFramebuffer(GLuint framebuffer) {
    if (m_drawFramebuffer == framebuffer) return;
    m_drawFramebuffer = framebuffer;
    m_gl.BindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffer);
}

void TGlStateCache::ActiveTexture(uint32_t unit) {
    if (m_activeUnit == unit) return;
    m_activeUnit = unit;
    m_gl.ActiveTexture(GL_TEXTURE0 + unit);
}

void TGlStateCache::BindTexture(uint32_t unit, GLenum target, GLuint texture) {
    // Done even when the texture is already bound, since callers may follow with calls that act on
    // the active unit, such as a texture upload.
    ActiveTexture(unit);
    // Units from kUnits up have no record, so their binds are always sent.
    if (unit >= kUnits) {
        m_gl.BindTexture(target, texture);
        return;
    }
    // A GL unit holds a separate binding for each target, so a cube map bound to a unit leaves its
    // 2D record valid.
    uint32_t& bound = m_textures[unit][target == GL_TEXTURE_CUBE_MAP ? kCube : k2d];
    if (bound == texture) return;
    bound = texture;
    m_gl.BindTexture(target, texture);
}

void TGlStateCache::ForgetTextures(const GLuint* textures, size_t count) {
    // The records become unknown rather than 0, so the next bind is sent whatever it is, even for
    // a new texture that was given the same name.
    for (auto& unit : m_textures)
        for (uint32_t& bound : unit)
            if (std::find(textures, textures + count, bound) != textures + count) bound = kUnknown;
}

} // namespace TS50
