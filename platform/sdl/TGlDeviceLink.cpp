/*
 * Keeps the renderer's back end in step with the life of the OpenGL context. Device events arrive
 * in OnDeviceEvent, which makes the device on creation, refreshes the display values on creation
 * and at the start of a reset, forwards the event to the renderer and, on destruction, drops the
 * device last.
 */
#include "platform/sdl/TGlDeviceLink.h"

#include "core/base/TTraceLog.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/system/Settings.h"
#include "platform/gl/TGlDevice.h"
#include "platform/sdl/TSdlPlatformData.h"

#include <algorithm>
#include <memory>

namespace TS50 {

void TGlDeviceLink::ApplyDisplay(const TPlatformData& data, TRendererImpl& impl) {
    if (auto* device = dynamic_cast<TGlDevice*>(impl.GetDevice())) {
        int width = 0, height = 0;
        data.GetBackBufferSize(width, height);
        // Negative sizes become 0 before the cast; -1 would otherwise turn into 4294967295.
        device->SetScreenSize(static_cast<uint32_t>(std::max(width, 0)),
                              static_cast<uint32_t>(std::max(height, 0)));
    }
    int x = 0, y = 0;
    data.GetLetterboxOffset(x, y);
    impl.SetLetterboxOffset(x, y);
    float scale = 1.0f;
    const bool scaled = data.GetViewportScale(scale);
    impl.SetViewportScale(scaled, scale);
    impl.SetDisplayMultisample(data.GetMultisample());
}

// Null also covers a back end whose device is missing or of another type.
TGlDevice* TGlDeviceLink::PeekDevice() {
    TRenderer* renderer = TRenderer::PeekInstance();
    return renderer ? dynamic_cast<TGlDevice*>(renderer->GetImpl().GetDevice()) : nullptr;
}

void TGlDeviceLink::OnDeviceEvent(int event) {
    TRenderer* renderer = TRenderer::PeekInstance();
    auto* data = dynamic_cast<TSdlPlatformData*>(TPlatformData::PeekCurrent());
    if (!renderer || !data) return;
    TRendererImpl& impl = renderer->GetImpl();

    if (event == kDeviceCreated) {
        auto device = std::make_shared<TGlDevice>(data->GetWindow());
        if (!device->IsValid()) {
            // Drawing on a half-made device could do anything: the program closes as it does
            // when no context can be made at all.
            TraceLog(str::Printf("The OpenGL device cannot be used: %s", device->GetError().c_str()));
            device.reset();
            SetSetting(Setting::kShutdown, "1");
            data->OnClose();
            return;
        }
        impl.SetDevice(std::move(device));
    }
    // With no device, as after a failed creation, later events end here and do not reach the
    // renderer.
    if (!impl.GetDevice()) return;
    // The display values are set before the event is forwarded, so the renderer handles it with
    // the new sizes in place.
    if (event == kDeviceCreated || event == kDeviceResetBegin) ApplyDisplay(*data, impl);
    renderer->OnDeviceEvent(event);
    // The device must go while its context is still current.
    if (event == kDeviceDestroyed) impl.SetDevice(nullptr);
}

} // namespace TS50
