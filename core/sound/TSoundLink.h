#pragma once

#include "core/system/TSoundSubsystem.h"

#include <functional>
#include <memory>

namespace TS50 {

class TSoundDevice;

// The sound manager as the platform drives it. The composition root gives it the way to open the
// sound device, so that the back end (OpenAL Soft for the program, a fake or null device for tests)
// is chosen in one place.
class TSoundLink : public TSoundSubsystem {
public:
    using TDeviceOpener = std::function<std::unique_ptr<TSoundDevice>()>;
    explicit TSoundLink(TDeviceOpener openDevice) : m_openDevice(std::move(openDevice)) {}

    // The Ogg Vorbis data source.
    void RegisterDataSources() override;
    // A manager over the opened device; without a device nothing is made.
    void Create() override;
    void Delete() override;
    void SetPaused(bool paused) override;
    void SetMuted(bool muted) override;
    void PumpCallbacks() override;

private:
    TDeviceOpener m_openDevice;
};

} // namespace TS50
