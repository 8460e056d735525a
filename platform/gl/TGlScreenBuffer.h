#pragma once

#include "core/base/TRect.h"

#include <GL/glcorearb.h>

#include <cstdint>

namespace TS50 {

struct TGlFunctions;
class TGlStateCache;

// The game's screen when the window's own buffer has another size (full screen on a display larger
// than the game) or no depth buffer (a window made for full screen): the frame is drawn at the game's size
// into this framebuffer, whose rows run bottom up like the window's, and is then shown scaled to fit the
// window, keeping its shape, centred, with black around it. Its colour is a texture, so that the device shows
// it with its own textured program: the driver's own copy (a blit) builds a program of the driver's at every
// start. Its names are deleted while the context is current.
class TGlScreenBuffer {
public:
    TGlScreenBuffer(TGlFunctions& gl, TGlStateCache& state) : m_gl(gl), m_state(state) {}
    ~TGlScreenBuffer() { Release(); }
    TGlScreenBuffer(const TGlScreenBuffer&) = delete;
    TGlScreenBuffer& operator=(const TGlScreenBuffer&) = delete;

    // The framebuffer to draw a screen of that size into, its colour and depth-stencil storage
    // made anew when the size changed; 0 when the driver refuses it.
    GLuint Prepare(uint32_t width, uint32_t height);
    // The colour texture (linearly filtered, clamped at its edges); 0 when there is none.
    GLuint ColorTexture() const { return m_complete ? m_color : 0; }
    // Where the screen goes in a window of that size: scaled to fit, centred (rows from the top).
    TRect AreaIn(uint32_t windowWidth, uint32_t windowHeight) const;
    void Release();

private:
    TGlFunctions& m_gl;
    TGlStateCache& m_state;
    GLuint m_framebuffer = 0;
    GLuint m_color = 0;
    GLuint m_depth = 0;
    uint32_t m_width = 0;
    uint32_t m_height = 0;
    bool m_complete = false;
};

} // namespace TS50
