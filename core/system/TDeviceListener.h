#pragma once

namespace TS50 {

// Device events the platform sends to the renderer.
enum TDeviceEvent : int {
    kDeviceResetDone = 0,
    kDeviceResetBegin = 1,
    kDeviceCreated = 2, // the graphics context is current on the main thread
    kDeviceDestroyed = 3,
    kDeviceLost = 4,
};

// The renderer implements this to follow the device's life.
class TDeviceListener {
public:
    virtual ~TDeviceListener() = default;
    virtual void OnDeviceEvent(int event) = 0;
};

} // namespace TS50
