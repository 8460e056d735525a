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

TSoundManagerData::TSoundManagerData(std::unique_ptr<TSoundDevice> device) : mDevice(std::move(device)) {
    gDevice.store(mDevice.get());
}

TSoundManagerData::~TSoundManagerData() {
    TSoundDevice* mine = mDevice.get();
    gDevice.compare_exchange_strong(mine, nullptr);
}

} // namespace TS50
