#pragma once

#include "core/system/TDeviceListener.h"

namespace TS50 {

class TGlDevice;
class TPlatformData;
class TRendererImpl;

// Gives the renderer's back end an OpenGL device for as long as the window's context exists and
// passes the device events on to it. The device is made when the context is created (event 2) and
// dropped on event 3, which the platform sends before the context is deleted. A renderer that is
// already gone (it is destroyed before the window at shutdown) is simply not told.
class TGlDeviceLink : public TDeviceListener {
public:
    void OnDeviceEvent(int event) override;

    // The display facts the back end draws with: the back buffer's size, letterbox offset, viewport
    // scale, multisampling.
    static void ApplyDisplay(const TPlatformData& data, TRendererImpl& impl);
    // The renderer's OpenGL device, or null.
    static TGlDevice* PeekDevice();
};

} // namespace TS50
