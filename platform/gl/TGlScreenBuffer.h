#pragma once

#include <GL/glcorearb.h>

#include <cstdint>

namespace TS50 {

struct TGlFunctions;

// The game's screen when the window's own buffer has another size (full screen on a display larger
// than the game): the frame is drawn at the game's size into this framebuffer, whose rows run
// bottom up like the window's, and is then shown scaled to fit the window, keeping its shape,
// centred, with black around it. Its names are deleted while the context is current.
class TGlScreenBuffer {
public:
    explicit TGlScreenBuffer(TGlFunctions& gl) : m_gl(gl) {}
    ~TGlScreenBuffer() { Release(); }
    TGlScreenBuffer(const TGlScreenBuffer&) = delete;
    TGlScreenBuffer& operator=(const TGlScreenBuffer&) = delete;

    // The framebuffer to draw a screen of that size into, its colour and depth-stencil storage
    // made anew when the size changed; 0 when the driver refuses it.
    GLuint Prepare(uint32_t width, uint32_t height);
    // Shows the frame in the window's buffer (framebuffer 0, which must be bound for drawing, with
    // the scissor test off and every colour channel written).
    void Show(uint32_t windowWidth, uint32_t windowHeight);
    void Release();

private:
    TGlFunctions& m_gl;
    GLuint m_framebuffer = 0;
    GLuint m_color = 0;
    GLuint m_depth = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_complete = false;
};

} // namespace TS50
