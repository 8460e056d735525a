/*
 * Draws line lists into an off-screen texture and hands the result back as tightly packed pixels.
 * The calls go Begin, DrawLines, End: Begin makes the texture the render target, and End restores
 * the screen before reading it.
 */
#include "core/window/TRendererCalibrationSurface.h"

#include "core/base/TRect.h"
#include "core/render/T2dEffect.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexSet.h"

namespace TS50 {

bool TRendererCalibrationSurface::Begin(int width, int height) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !renderer->IsDeviceAvailable()) return false;
    m_target = TTexture::CreateEmpty(width, height, true, TTextureKind::kRenderTarget);
    if (!m_target || !m_target->IsRenderTarget()) {
        // Dropping the texture on failure makes a following End return false without touching the
        // renderer's target.
        m_target.reset();
        return false;
    }
    if (!renderer->BeginRenderTarget(m_target)) {
        m_target.reset();
        return false;
    }
    renderer->FillRect(TRect(0, 0, width, height), TVec4(0, 0, 0, 0));
    // A failed Begin2d does not fail Begin; DrawLines then draws nothing, and End skips End2d but
    // still ends the render target.
    m_in2d = renderer->Begin2d();
    return true;
}

void TRendererCalibrationSurface::DrawLines(const TScreenVertex* vertices, int count) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !m_in2d) return;
    renderer->Get2dEffect()->SetTexture(nullptr);
    renderer->DrawVertices(Gfx::PT_LINELIST, TVertexSet(vertices, count));
}

bool TRendererCalibrationSurface::End(std::vector<uint32_t>& pixels) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !m_target) return false;
    if (m_in2d) renderer->End2d();
    m_in2d = false;
    renderer->EndRenderTarget();
    const TGfxRect screen = renderer->GetImpl().GetScreenRect();
    renderer->SetViewport(TRect(0, 0, screen.right - screen.left, screen.bottom - screen.top));

    // Moved into a local so that the texture reference is released on each way out, including a
    // failed Lock.
    const std::shared_ptr<TTexture> target = std::move(m_target);
    uint32_t* bits = nullptr;
    int pitch = 0;
    if (!target->Lock(bits, pitch, TTexture::kLockReadOnly)) return false;
    const int width = target->GetWidth(), height = target->GetHeight();
    pixels.resize(static_cast<size_t>(width) * height);
    // The pitch counts pixels here, not bytes. With width 100 and pitch 128, the second row is
    // read from bits[128] and written to pixels[100].
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels[static_cast<size_t>(y) * width + x] = bits[static_cast<size_t>(y) * pitch + x];
    target->Unlock();
    return true;
}

void TRendererCalibrationSurface::CalibrateTextDrawer() {
    TRendererCalibrationSurface surface;
    THvMiniVecDraw::GetInstance()->Calibrate(surface);
}

} // namespace TS50
