#include "platform/gl/TGlScreenBuffer.h"

#include "core/base/TRect.h"
#include "platform/gl/TGlFunctions.h"

namespace TS50 {

GLuint TGlScreenBuffer::Prepare(uint32_t width, uint32_t height) {
    if (m_framebuffer && width == m_width && height == m_height) return m_complete ? m_framebuffer : 0;
    Release();
    m_width = width;
    m_height = height;
    m_gl.GenFramebuffers(1, &m_framebuffer);
    m_gl.GenRenderbuffers(1, &m_color);
    m_gl.GenRenderbuffers(1, &m_depth);
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_color);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_RGBA8, static_cast<GLsizei>(width),
                             static_cast<GLsizei>(height));
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, m_depth);
    m_gl.RenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH24_STENCIL8, static_cast<GLsizei>(width),
                             static_cast<GLsizei>(height));
    m_gl.BindRenderbuffer(GL_RENDERBUFFER, 0);
    // Attached through the read binding, which nobody keeps bound: the draw binding is the device's.
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    m_gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, m_color);
    m_gl.FramebufferRenderbuffer(GL_READ_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER, m_depth);
    m_complete = m_gl.CheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
    return m_complete ? m_framebuffer : 0;
}

void TGlScreenBuffer::Show(uint32_t windowWidth, uint32_t windowHeight) {
    if (!m_complete) return;
    m_gl.ClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    m_gl.Clear(GL_COLOR_BUFFER_BIT);
    const TRect area =
        TRect::FitCentred(static_cast<int32_t>(m_width), static_cast<int32_t>(m_height),
                          static_cast<int32_t>(windowWidth), static_cast<int32_t>(windowHeight));
    // GL counts the window's rows from its bottom.
    const GLint bottom = static_cast<GLint>(windowHeight) - area.bottom;
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, m_framebuffer);
    m_gl.ReadBuffer(GL_COLOR_ATTACHMENT0);
    m_gl.BlitFramebuffer(0, 0, static_cast<GLint>(m_width), static_cast<GLint>(m_height), area.left, bottom,
                         area.right, bottom + (area.bottom - area.top), GL_COLOR_BUFFER_BIT, GL_LINEAR);
    m_gl.BindFramebuffer(GL_READ_FRAMEBUFFER, 0);
}

void TGlScreenBuffer::Release() {
    if (m_framebuffer) m_gl.DeleteFramebuffers(1, &m_framebuffer);
    if (m_color) m_gl.DeleteRenderbuffers(1, &m_color);
    if (m_depth) m_gl.DeleteRenderbuffers(1, &m_depth);
    m_framebuffer = m_color = m_depth = 0;
    m_width = m_height = 0;
    m_complete = false;
}

} // namespace TS50
