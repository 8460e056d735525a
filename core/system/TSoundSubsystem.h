#pragma once

namespace TS50 {

// The sound manager as the platform drives it (core/sound implements it: TSoundLink, over the
// sound device the composition root gives it).
class TSoundSubsystem {
public:
    virtual ~TSoundSubsystem() = default;

    // The data sources sound files are read through, registered at platform start-up.
    virtual void RegisterDataSources() = 0;
    // Starts opening the sound device on a helper thread, so that the rest of start-up runs beside
    // it; Create takes the device it opened. Nothing happens where the back end has no helper.
    virtual void OpenDeviceAhead() {}
    // The manager and its device, made at start-up and deleted by the platform shutdown.
    virtual void Create() = 0;
    virtual void Delete() = 0;
    // Paused while the window is inactive or the device is paused.
    virtual void SetPaused(bool paused) = 0;
    virtual void SetMuted(bool muted) = 0;
    // Once a frame on the main thread: finished sounds' callbacks.
    virtual void PumpCallbacks() = 0;
};

} // namespace TS50
