/*
 * Draws frames into a texture through the real renderer and reads the pixels back. Start builds
 * window, device and renderer in that order, and each Capture then uses the size given there.
 * Capture dereferences the renderer, so it needs a Start that returned true.
 */
#include "tests/support/TGlCaptureRig.h"

#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "platform/gl/TGlDevice.h"
#include "tests/support/TGlTestWindow.h"
#include "tests/support/TexturePixels.h"

#include <gtest/gtest.h>

namespace TS50::support {

bool TGlCaptureRig::Start(const char* title, int width, int height) {
    SDL_Window* window = TGlTestWindow::Open(title, width, height);
    if (!window) return false;
    RegisterCurrentThread();
    ClearSettings();
    m_device = std::make_shared<TGlDevice>(window);
    if (!m_device->IsValid()) {
        ADD_FAILURE() << m_device->GetError();
        return false;
    }
    m_renderer = m_rig.Start(m_device, width, height);
    m_width = width;
    m_height = height;
    return m_renderer != nullptr;
}

void TGlCaptureRig::Stop() {
    // Makes a second Stop harmless, such as the destructor's after an explicit one. A device that
    // proved invalid is still held, so it is released here too.
    if (!m_device) return;
    // The renderer goes first, while the rig still holds the device it draws with.
    m_rig.Stop();
    m_renderer = nullptr;
    m_device.reset();
    ClearSettings();
}

FramePng TGlCaptureRig::Capture(uint32_t background, const std::function<void()>& draw) {
    FramePng frame;
    std::shared_ptr<TTexture> target =
        TTexture::CreateEmpty(m_width, m_height, false, TTextureKind::kDynamic);
    m_renderer->SetCaptureTexture(target);
    EXPECT_TRUE(m_renderer->GetCaptureTexture());
    EXPECT_TRUE(m_renderer->BeginDraw());
    m_device->Clear(Gfx::CLEAR_TARGET, background, 1.0f, 0);
    EXPECT_TRUE(m_renderer->Begin2d());
    draw();
    m_renderer->End2d();
    m_renderer->EndDraw();
    frame.pixels = ReadTexturePixels(*target);
    // The size is set only when pixels were read, so a failed capture does not claim dimensions it
    // has no data for.
    if (frame.pixels.empty())
        ADD_FAILURE() << "capture unreadable";
    else
        frame.width = m_width, frame.height = m_height;
    return frame;
}

} // namespace TS50::support
