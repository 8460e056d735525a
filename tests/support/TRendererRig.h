#pragma once

#include <memory>

namespace TS50 {
class TGfxDevice;
class TRenderer;
} // namespace TS50

namespace TS50::support {

// The process's renderer over a given device, set up as start-up leaves it: texture formats chosen
// for the device, a width x height screen as viewport and top clip rectangle and, unless asked
// otherwise, the draw cache sized. The renderer is destroyed by Stop, or with the rig.
class TRendererRig {
public:
    TRendererRig() = default;
    ~TRendererRig() { Stop(); }
    TRendererRig(const TRendererRig&) = delete;
    TRendererRig& operator=(const TRendererRig&) = delete;

    // The renderer, or null (with a test failure) when the device offers no usable formats.
    TRenderer* Start(const std::shared_ptr<TGfxDevice>& device, int width, int height,
                     bool sizedCache = true);
    void Stop();

private:
    bool m_started = false;
};

} // namespace TS50::support
