/*
 * Ties a sound to the instance data that drives its voice, and keeps the play clock and the paused
 * and killed flags beside it. After construction come AttachData and Play; from then on Service
 * refills the voice and IsDonePlaying tells when the instance is over. The owner is held or only
 * watched, as decided once in the constructor.
 */
#include "core/sound/TSoundInstance.h"

#include "core/base/TTraceLog.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstanceData.h"
#include "core/sound/TSoundManager.h"
#include "core/system/Settings.h"
#include "core/system/TClock.h"

namespace TS50 {

TSoundInstance::TSoundInstance(const std::shared_ptr<TSound>& sound, bool looping)
    : m_looping(looping), m_group(sound ? sound->GetGroup() : 0), m_clock(TClock::Create()),
      m_watchOwner(GetSettingBool(Setting::kWarnOnDeadSound)) {
    if (m_watchOwner) {
        m_watchedOwner = sound;
        // Copied now because the log line in IsDonePlaying needs it when the sound no longer
        // exists.
        if (sound) m_ownerName = sound->GetFileName();
    } else {
        m_heldOwner = sound;
    }
    m_data = std::make_unique<TSoundInstanceData>(m_clock, sound ? sound->GetDataSource() : nullptr, sound,
                                                  looping);
}

TSoundInstance::~TSoundInstance() = default;

void TSoundInstance::AttachData() {
    m_data->SetInstance(weak_from_this());
}

void TSoundInstance::SetListener(TSoundListener* listener) {
    m_data->SetListener(listener);
}

void TSoundInstance::Play(float fadeIn) {
    TSoundManager* manager = PeekSoundManager();
    SetPaused(manager && manager->IsPaused());
    // When paused, the later resume marks the data as playing, and the next Service fills the
    // first half and starts the voice.
    if (!m_paused.load()) m_data->Play(true, fadeIn);
    m_clock->Stop();
    m_clock->Resume();
}

void TSoundInstance::SetPaused(bool pause) {
    if (m_killed.load()) {
        // A killed instance stays silent: a pause stops it again, a resume does nothing.
        if (pause) m_data->Stop(0.0f);
        return;
    }
    // A repeated call must stop here: m_data->SetPaused drops a running fade even if the state
    // stays the same.
    if (pause == m_paused.load()) return;
    m_paused = pause;
    m_data->SetPaused(pause, 0.0f);
    if (pause)
        m_clock->Pause();
    else
        m_clock->Resume();
}

void TSoundInstance::Kill(float fadeOut) {
    m_killed = true;
    // With a fade the voice plays on, and the instance finishes only when a later SetVolume finds
    // the fade over.
    m_data->Stop(fadeOut);
}

void TSoundInstance::SetVolume(float volume) {
    m_data->SetVolume(volume);
}

void TSoundInstance::Service() {
    m_data->Service(false);
}

int TSoundInstance::GetPlayTime() const {
    return m_clock->GetTime();
}

std::shared_ptr<TSound> TSoundInstance::GetOwner() const {
    std::lock_guard<std::mutex> lock(m_ownerLock);
    if (std::shared_ptr<TSound> watched = m_watchedOwner.lock()) return watched;
    return m_heldOwner;
}

void TSoundInstance::SetOwner(const std::shared_ptr<TSound>& sound) {
    std::lock_guard<std::mutex> lock(m_ownerLock);
    if (m_watchOwner)
        m_watchedOwner = sound;
    else
        m_heldOwner = sound;
}

int TSoundInstance::GetGroup() const {
    std::shared_ptr<TSound> owner = GetOwner();
    return owner ? owner->GetGroup() : m_group;
}

bool TSoundInstance::IsDonePlaying() {
    // GetGroup locks m_ownerLock itself, so it must run before the lock below is taken. With the
    // owner gone it answers m_group. A one-shot in group 0 skips the check and plays out.
    if ((GetGroup() != 0 || m_looping) && m_watchOwner) {
        bool ownerGone;
        str name;
        {
            std::lock_guard<std::mutex> lock(m_ownerLock);
            ownerGone = m_watchedOwner.expired();
            name = m_ownerName;
        }
        if (ownerGone) {
            TraceLog(str::Printf("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.",
                                 static_cast<const void*>(this), name.CStr()));
            Kill(0.0f);
            return true;
        }
    }
    return m_data->IsFinished();
}

} // namespace TS50
