/*
 * Passes the platform's calls on to the renderer singleton. Create brings the renderer up and
 * Destroy takes it down; the calls in between look the instance up afresh and keep no pointer to
 * it, so one that arrives while there is no renderer does nothing. The no-flip-centre switch is
 * the exception: it sets a flag of the texture class and needs no renderer.
 */
#include "core/render/TRendererLink.h"

#include "core/render/TGfxDevice.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/system/TPlatformData.h"

namespace TS50 {

void TRendererLink::Create() {
    TRenderer::GetInstance();
    // Without a listener the platform data keeps whatever device listener it already has.
    if (TPlatformData* data = TPlatformData::PeekCurrent(); data && m_deviceListener)
        data->SetDeviceListener(m_deviceListener);
}

void TRendererLink::Destroy() {
    TRenderer::DestroyInstance();
}

void TRendererLink::PushViewport() {
    if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->PushViewport(renderer->GetViewport());
}

void TRendererLink::SetScreenSize(int width, int height) {
    if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->GetImpl().SetScreenSize(width, height);
}

void TRendererLink::SetTopClip(int width, int height) {
    if (TRenderer* renderer = TRenderer::PeekInstance())
        renderer->ReplaceTopClipRect(TRect(0, 0, width, height));
}

void TRendererLink::ResetStates() {
    if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->ForgetDeviceStates();
}

void TRendererLink::ToggleDebugOverlay() {
    if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->ToggleDebugOverlay();
}

void TRendererLink::SetOption(const str& key, const str& value) {
    if (TRenderer* renderer = TRenderer::PeekInstance()) renderer->SetOption(key, value);
}

void TRendererLink::SetNoFlipCenter() {
    TTexture::SetNoFlipCenter();
}

bool TRendererLink::GetDeviceCaps(THardwareReport::TCaps& caps) {
    TRenderer* renderer = TRenderer::PeekInstance();
    TGfxDevice* device = renderer ? renderer->GetImpl().GetDevice() : nullptr;
    // Covers both a missing renderer and a renderer without a device; the caller's caps stay
    // untouched.
    if (!device) return false;
    TGfxCaps deviceCaps;
    device->GetCaps(deviceCaps);
    caps.maxTextureWidth = deviceCaps.maxTextureWidth;
    caps.maxTextureHeight = deviceCaps.maxTextureHeight;
    caps.maxPrimitiveCount = deviceCaps.maxPrimitiveCount;
    return true;
}

} // namespace TS50
