#pragma once

#include "core/window/THvMiniVecDraw.h"

#include <memory>
#include <vector>

namespace TS50 {

class TTexture;

// The text drawer's calibration target on the real device: a render-target texture the renderer
// draws the test spans into, read back afterwards.
class TRendererCalibrationSurface : public THvMiniVecDraw::TCalibrationSurface {
public:
    bool Begin(int width, int height) override;
    void DrawLines(const TScreenVertex* vertices, int count) override;
    bool End(std::vector<uint32_t>& pixels) override;

    // Calibrates the process's text drawer against the renderer's device.
    static void CalibrateTextDrawer();

private:
    std::shared_ptr<TTexture> m_target;
    bool m_in2d = false;
};

} // namespace TS50
