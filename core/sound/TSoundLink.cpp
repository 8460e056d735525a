#include "core/sound/TSoundLink.h"

#include "core/sound/SoundDataSources.h"
#include "core/sound/TSoundDevice.h"
#include "core/sound/TSoundManager.h"

namespace TS50 {

void TSoundLink::RegisterDataSources() {
    RegisterOggDataSourceBuilder();
}

void TSoundLink::Create() {
    std::unique_ptr<TSoundDevice> device = m_openDevice ? m_openDevice() : nullptr;
    if (device) new TSoundManager(std::move(device)); // the manager registers itself (GetSoundManager)
}

void TSoundLink::Delete() {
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
