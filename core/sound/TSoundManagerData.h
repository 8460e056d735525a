#pragma once

#include <memory>

namespace TS50 {

class TSoundDevice;

// The sound manager's hold on the sound device: it owns the device and publishes it for the
// instances (GetSoundDevice) while it lives.
class TSoundManagerData {
public:
    // A null device means no sound output: instances then play nothing.
    explicit TSoundManagerData(std::unique_ptr<TSoundDevice> device);
    ~TSoundManagerData();
    TSoundManagerData(const TSoundManagerData&) = delete;
    TSoundManagerData& operator=(const TSoundManagerData&) = delete;

    TSoundDevice* GetDevice() const { return m_device.get(); }

private:
    std::unique_ptr<TSoundDevice> m_device;
};

// The published device, or null when there is none.
TSoundDevice* GetSoundDevice();

} // namespace TS50
