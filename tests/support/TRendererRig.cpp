/*
 * Prepares the process-wide renderer for a device and destroys it again. The texture formats are
 * chosen before the renderer is touched, so a device without usable ones leaves nothing to undo.
 */
#include "tests/support/TRendererRig.h"

#include "core/base/TRect.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TGfxDevice.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"

#include <gtest/gtest.h>

namespace TS50::support {

TRenderer* TRendererRig::Start(const std::shared_ptr<TGfxDevice>& device, int width, int height,
                               bool sizedCache) {
    if (!TDxTextureData::ChooseFormats(*device)) {
        ADD_FAILURE() << "the device offers no texture formats the renderer can use";
        return nullptr;
    }
    // Set only past the format check: after a failed Start, Stop must not destroy a renderer this
    // rig did not set up. Stop clears it, so repeated calls do nothing more.
    m_started = true;
    TRenderer* renderer = TRenderer::GetInstance();
    renderer->GetImpl().SetDevice(device);
    renderer->GetImpl().SetScreenSize(width, height);
    renderer->SetOption("width", str::Printf("%d", width));
    renderer->SetOption("height", str::Printf("%d", height));
    if (sizedCache) renderer->SetOption("initcache", "1");
    renderer->SetViewport(TRect(0, 0, width, height));
    renderer->PushClipRect(TRect(0, 0, width, height));
    return renderer;
}

void TRendererRig::Stop() {
    if (m_started) TRenderer::DestroyInstance();
    m_started = false;
}

} // namespace TS50::support
