/*
 * Owns the sound device and publishes a plain pointer to it for the instances.
 */
#include "core/sound/TSoundManagerData.h"

#include "core/sound/TSoundDevice.h"

#include <atomic>

namespace TS50 {

namespace {
std::atomic<TSoundDevice*> gDevice{nullptr};
}

TSoundDevice* GetSoundDevice() {
    return gDevice.load();
}

TSoundManagerData::TSoundManagerData(std::unique_ptr<TSoundDevice> device) : m_device(std::move(device)) {
    gDevice.store(m_device.get());
}

// The pointer is withdrawn before m_device closes the device, and only if no newer device replaced
// it.
TSoundManagerData::~TSoundManagerData() {
    TSoundDevice* mine = m_device.get();
    gDevice.compare_exchange_strong(mine, nullptr);
}

} // namespace TS50
