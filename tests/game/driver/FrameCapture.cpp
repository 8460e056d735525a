/*
 * Lends the renderer a texture and takes its release as the sign that the frame is in: m_texture
 * is held only from a Start that succeeds to the Poll that finishes.
 */
#include "tests/game/driver/FrameCapture.h"

#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "tests/support/FramePng.h"
#include "tests/support/TexturePixels.h"

using namespace TS50;

bool FrameCapture::Start(int width, int height) {
    m_texture = TTexture::CreateEmpty(width, height, false, TTextureKind::kDynamic);
    TRenderer::GetInstance()->SetCaptureTexture(m_texture);
    if (TRenderer::GetInstance()->GetCaptureTexture()) return true;
    m_texture.reset();
    return false;
}

bool FrameCapture::Poll(const std::string& path, bool& written) {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!m_texture || !renderer || renderer->GetCaptureTexture()) return false;
    support::FramePng frame;
    frame.pixels = support::ReadTexturePixels(*m_texture);
    written = false;
    // Without pixels `written` stays false, yet the capture ends and Poll still answers true.
    if (!frame.pixels.empty()) {
        frame.width = m_texture->GetWidth();
        frame.height = m_texture->GetHeight();
        written = frame.Write(path);
    }
    m_texture.reset();
    return true;
}
