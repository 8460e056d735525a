/*
 * Opens the sound device through the given callbacks, on a helper thread when asked early, and
 * builds the sound manager over it. The link keeps no pointer to the manager: later calls find it
 * through PeekSoundManager.
 */
#include "core/sound/TSoundLink.h"

#include "core/sound/SoundDataSources.h"
#include "core/sound/TSoundDevice.h"
#include "core/sound/TSoundManager.h"

namespace TS50 {

void TSoundLink::RegisterDataSources() {
    RegisterOggDataSourceBuilder();
}

TSoundLink::~TSoundLink() {
    TakeOpenedDevice(); // a device opened ahead closes before the link goes
}

void TSoundLink::OpenDeviceAhead() {
    if (!m_openDevice || m_opening.valid()) return;
    m_opening = std::async(std::launch::async, m_openDevice);
}

std::unique_ptr<TSoundDevice> TSoundLink::TakeOpenedDevice() {
    // Waits for the helper thread and empties the future, so a second call gives null.
    return m_opening.valid() ? m_opening.get() : nullptr;
}

void TSoundLink::Create() {
    // Read before the future is emptied: an early opening that gave null goes to the fallback and
    // is not tried again.
    const bool openedAhead = m_opening.valid();
    std::unique_ptr<TSoundDevice> device = TakeOpenedDevice();
    if (!device && !openedAhead && m_openDevice) device = m_openDevice();
    if (!device && m_fallback) device = m_fallback();
    if (device) new TSoundManager(std::move(device)); // the manager registers itself (GetSoundManager)
}

void TSoundLink::Delete() {
    TakeOpenedDevice();
    delete PeekSoundManager();
}

void TSoundLink::SetPaused(bool paused) {
    if (TSoundManager* manager = PeekSoundManager()) manager->SetPaused(paused);
}

void TSoundLink::SetMuted(bool muted) {
    if (TSoundManager* manager = PeekSoundManager()) manager->SetMuted(muted);
}

void TSoundLink::PumpCallbacks() {
    if (TSoundManager* manager = PeekSoundManager()) manager->PumpCallbacks();
}

} // namespace TS50
