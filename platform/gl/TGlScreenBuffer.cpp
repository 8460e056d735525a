/*
 * Keeps an offscreen framebuffer with a colour texture and a depth-stencil renderbuffer, all of
 * one size. Prepare reuses them while the size stays the same and otherwise releases and rebuilds
 * them; AreaIn works from the size last prepared. Texture binds go through the shared state cache,
 * so that its record stays true.
 */
#include "platform/gl/TGlScreenBuffer.h"

#include "platform/gl/TGlFunctions.h"
#include "platform/gl/TGlStateCache.h"

namespace TS50 {

GLuint TGlScreenBuffer::Prepare(uint32_t width, uint32_t height) {
    // A size the driver refused is remembered too: asking for it again answers 0 without another
    // attempt.
    if (m_framebuffer && width == m_width && height == m_height) return m_complete ? m_framebuffer : 0;
    Release();
    m_width = width;
    m_height = height;
    m_gl.GenFramebuffers(1, &m_framebuffer);
    m_gl.GenTextures(1, &m_color);
    // This also makes unit 0 active, so the unit-less texture calls below reach the new texture.
    m_state.BindTexture(0, GL_TEXTURE_2D, m_color);
    m_gl.TexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, static_cast<GLsizei>(width), static_cast<GLsizei>(height), 0,
                    GL_RGBA, GL_UNSIGNED_BYTE, nullptr);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
    // Only level 0 has storage, so the texture is limited to that level.
    m_gl.TexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAX_LEVEL, 0);
    m_gl.GenRenderbuffers(1, &m_depth);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                             static_cast<GLsizei>(height));
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    // Attached through the read binding, which nobody keeps bound: the draw binding is the device's.
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    m_gl.FramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, m_color, 0);
    m_gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    m_complete = m_gl.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return m_complete ? m_framebuffer : 0;
}

TRect TGlScreenBuffer::AreaIn(uint32_t windowWidth, uint32_t windowHeight) const {
    return TRect::FitCentred(static_cast<int32_t>(m_width), static_cast<int32_t>(m_height),
                             static_cast<int32_t>(windowWidth), static_cast<int32_t>(windowHeight));
}

void TGlScreenBuffer::Release() {
    if (m_framebuffer) m_gl.DeleteFramebuffers(1, &m_framebuffer);
    if (m_color) {
        // GL may give a deleted name to the next texture. Were the old name still recorded as
        // bound, the bind in Prepare would be skipped.
        m_state.ForgetTextures(&m_color, 1);
        m_gl.DeleteTextures(1, &m_color);
    }
    if (m_depth) m_gl.DeleteRenderbuffers(1, &m_depth);
    m_framebuffer = m_color = m_depth = 0;
    m_width = m_height = 0;
    m_complete = false;
}

} // namespace TS50
