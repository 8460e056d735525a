#include "game/driver/FrameCapture.h"

#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "game/driver/FramePng.h"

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
    FramePng frame;
    frame.width = m_texture->GetWidth();
    frame.height = m_texture->GetHeight();
    uint32_t* pixels = nullptr;
    int pitch = 0;
    written = false;
    if (m_texture->Lock(pixels, pitch, TTexture::kLockReadOnly)) {
        // The pitch counts pixels.
        for (int y = 0; y < frame.height; ++y)
            frame.pixels.insert(frame.pixels.end(), pixels + y * pitch, pixels + y * pitch + frame.width);
        m_texture->Unlock();
        written = frame.Write(path);
    }
    m_texture.reset();
    return true;
}
