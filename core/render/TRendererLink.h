#pragma once

#include "core/system/TRenderSubsystem.h"

namespace TS50 {

class TDeviceListener;

// The renderer as the platform drives it: TRenderer's life, screen, options and device
// capabilities. On Create the platform's device events go to the given listener (the program's
// links the OpenGL device to the renderer), when one is given.
class TRendererLink : public TRenderSubsystem {
public:
    explicit TRendererLink(TDeviceListener* deviceListener = nullptr) : m_deviceListener(deviceListener) {}

    void Create() override;
    void Destroy() override;
    void PushViewport() override;
    void SetScreenSize(int width, int height) override;
    void SetTopClip(int width, int height) override;
    void ResetStates() override;
    void ToggleDebugOverlay() override;
    void SetOption(const str& key, const str& value) override;
    void SetNoFlipCenter() override;
    bool GetDeviceCaps(THardwareReport::TCaps& caps) override;

private:
    TDeviceListener* m_deviceListener;
};

} // namespace TS50
