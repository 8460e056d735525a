#pragma once

#include <GL/glcorearb.h>

#include <cstddef>
#include <cstdint>

namespace TS50 {

struct TGlFunctions;

// The OpenGL state the device last set, so that a value already in place is not sent again: a driver
// revalidates its pipeline after most state calls, even those that change nothing. Every value starts
// unknown, since another device may have used the context before; whoever changes GL state without
// going through the cache must call Invalidate.
class TGlStateCache {
public:
    static constexpr uint32_t kUnits = 8;

    explicit TGlStateCache(TGlFunctions& gl) : m_gl(gl) { Invalidate(); }
    TGlStateCache(const TGlStateCache&) = delete;
    TGlStateCache& operator=(const TGlStateCache&) = delete;

    // Forgets everything: the next call of each setter sends its value.
    void Invalidate();

    // GL_BLEND, GL_DEPTH_TEST, GL_CULL_FACE or GL_SCISSOR_TEST.
    void Enable(GLenum capability, bool on);
    void BlendFunc(GLenum source, GLenum destination, GLenum sourceAlpha, GLenum destinationAlpha);
    void BlendEquation(GLenum color, GLenum alpha);
    void DepthFunc(GLenum function);
    void DepthMask(bool on);
    // Bits 0 to 3 enable red, green, blue and alpha.
    void ColorMask(uint32_t mask);
    void CullFace(GLenum face);
    void FrontFace(GLenum winding);
    void PolygonMode(GLenum mode);
    void Scissor(GLint x, GLint y, GLsizei width, GLsizei height);
    void Viewport(GLint x, GLint y, GLsizei width, GLsizei height);
    void DepthRange(float nearZ, float farZ);

    void UseProgram(GLuint program);
    void BindVertexArray(GLuint array);
    void BindDrawFramebuffer(GLuint framebuffer);

    // Makes the unit active.
    void ActiveTexture(uint32_t unit);
    // Binds the texture to the target (GL_TEXTURE_2D or GL_TEXTURE_CUBE_MAP) of the unit and makes
    // the unit active.
    void BindTexture(uint32_t unit, GLenum target, GLuint texture);
    // GL unbinds a texture it deletes: the cache forgets the names wherever they are bound.
    void ForgetTextures(const GLuint* textures, size_t count);

private:
    static constexpr uint32_t kUnknown = 0xFFFFFFFFu;
    enum Capability { kBlend, kDepthTest, kCullFace, kScissorTest, kCapabilityCount };
    enum Target { k2d, kCube, kTargetCount };

    TGlFunctions& m_gl;
    uint32_t m_enabled[kCapabilityCount];
    uint32_t m_blendFunc[4];
    uint32_t m_blendEquation[2];
    uint32_t m_depthFunc;
    uint32_t m_depthMask;
    uint32_t m_colorMask;
    uint32_t m_cullFace;
    uint32_t m_frontFace;
    uint32_t m_polygonMode;
    GLint m_scissor[4];
    bool m_scissorKnown;
    GLint m_viewport[4];
    bool m_viewportKnown;
    float m_depthRange[2];
    bool m_depthRangeKnown;
    uint32_t m_program;
    uint32_t m_vertexArray;
    uint32_t m_drawFramebuffer;
    uint32_t m_activeUnit;
    uint32_t m_textures[kUnits][kTargetCount];
};

} // namespace TS50
