#pragma once

#include "core/system/TSoundSubsystem.h"

#include <functional>
#include <future>
#include <memory>

namespace TS50 {

class TSoundDevice;

// The sound manager as the platform drives it. The composition root gives it the way to open the
// sound device, so that the back end (OpenAL Soft for the program, a fake or null device for tests)
// is chosen in one place. Opening a device can take a while (a sound server is asked), so it may
// start on a helper thread early in start-up; the fallback, for a device that cannot be opened,
// runs on the caller of Create, in start-up's order (it may write to the trace log).
class TSoundLink : public TSoundSubsystem {
public:
    using TDeviceOpener = std::function<std::unique_ptr<TSoundDevice>()>;
    explicit TSoundLink(TDeviceOpener openDevice, TDeviceOpener fallback = {})
        : m_openDevice(std::move(openDevice)), m_fallback(std::move(fallback)) {}
    ~TSoundLink() override;

    // The Ogg Vorbis data source.
    void RegisterDataSources() override;
    // The opener runs on a helper thread from here on (once; later calls do nothing).
    void OpenDeviceAhead() override;
    // A manager over the opened device (the one opened ahead, waited for, or else one opened
    // here), or the fallback's; without a device nothing is made.
    void Create() override;
    // Deletes the manager; a device opened ahead and never taken is closed.
    void Delete() override;
    void SetPaused(bool paused) override;
    void SetMuted(bool muted) override;
    void PumpCallbacks() override;

private:
    std::unique_ptr<TSoundDevice> TakeOpenedDevice();

    TDeviceOpener m_openDevice;
    TDeviceOpener m_fallback;
    std::future<std::unique_ptr<TSoundDevice>> m_opening;
};

} // namespace TS50
