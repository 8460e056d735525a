#pragma once

#include "core/base/str.h"
#include "core/system/THardwareReport.h"

namespace TS50 {

// The renderer as the platform drives it (core/render implements it: TRendererLink).
class TRenderSubsystem {
public:
    virtual ~TRenderSubsystem() = default;

    // The renderer, made at start-up (it then follows the device's events) and destroyed at
    // shutdown.
    virtual void Create() = 0;
    virtual void Destroy() = 0;
    // The screen's viewport, pushed once the game's start-up succeeded.
    virtual void PushViewport() = 0;
    virtual void SetScreenSize(int width, int height) = 0;
    // The top clip rectangle becomes (0, 0, width, height) on every display mode.
    virtual void SetTopClip(int width, int height) = 0;
    // After a display mode change the device's states are unknown: they are sent again.
    virtual void ResetStates() = 0;
    // Alt+F1.
    virtual void ToggleDebugOverlay() = 0;
    virtual void SetOption(const str& key, const str& value) = 0;
    // Setting "noflipcenter": textures turn about their corner, not their centre.
    virtual void SetNoFlipCenter() = 0;
    // The device's limits for the hardware report; false without a device.
    virtual bool GetDeviceCaps(THardwareReport::TCaps& caps) = 0;
};

} // namespace TS50
