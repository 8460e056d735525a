#pragma once

#include "tests/support/FramePng.h"
#include "tests/support/TRendererRig.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace TS50 {
class TGlDevice;
class TRenderer;
} // namespace TS50

namespace TS50::support {

// Frames drawn through the renderer on the OpenGL device (headless: SDL's offscreen driver) and
// read back through the renderer's own capture path, for tests against stored frames. Start sets
// up what start-up would: this thread as the main thread, no settings, the device over the test
// window and the renderer over the device; Stop, or the rig's end, takes them down again.
class TGlCaptureRig {
public:
    TGlCaptureRig() = default;
    ~TGlCaptureRig() { Stop(); }
    TGlCaptureRig(const TGlCaptureRig&) = delete;
    TGlCaptureRig& operator=(const TGlCaptureRig&) = delete;

    // False, with a test failure, when the window, the device or the renderer cannot be made.
    bool Start(const char* title, int width, int height);
    void Stop();

    TRenderer& Renderer() const { return *m_renderer; }
    TGlDevice& Device() const { return *m_device; }

    // One frame of the screen's size: cleared to `background` (0xAARRGGBB), `draw` run between
    // Begin2d and End2d, and read back; empty, with a test failure, when it cannot be read.
    FramePng Capture(uint32_t background, const std::function<void()>& draw);

private:
    TRendererRig m_rig;
    std::shared_ptr<TGlDevice> m_device;
    TRenderer* m_renderer = nullptr;
    int m_width = 0;
    int m_height = 0;
};

} // namespace TS50::support
