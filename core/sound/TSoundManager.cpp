/*
 * Keeps the live sound instances going and carries their end notices to listeners. Update, run by
 * the sound thread, drops finished instances, passes volumes on and refills the rest; a refill may
 * queue callbacks, which the main thread delivers through PumpCallbacks. Kills, pauses and volume
 * changes walk the same instance set under the manager's lock, while refills and listener calls
 * run outside it.
 */
#include "core/sound/TSoundManager.h"

#include "core/base/TMutexLock.h"
#include "core/sound/TSoundDevice.h"
#include "core/sound/TSoundInstance.h"
#include "core/sound/TSoundListener.h"
#include "core/sound/TSoundManagerData.h"
#include "core/sound/TSoundThread.h"

#include <vector>

namespace TS50 {

namespace {
std::atomic<TSoundManager*> gSoundManager{nullptr};
}

TSoundManager* PeekSoundManager() {
    return gSoundManager.load();
}

TSoundManager::TSoundManager(std::unique_ptr<TSoundDevice> device, bool startThread) {
    // Published before the thread starts, because a refill finds the manager through
    // PeekSoundManager to queue its callbacks.
    gSoundManager.store(this);
    m_data = std::make_unique<TSoundManagerData>(std::move(device));
    m_thread = std::make_unique<TSoundThread>(*this);
    if (startThread) m_thread->Start(0);
}

TSoundManager::~TSoundManager() {
    // The thread goes first, so that its passes are over before the instances are killed and the
    // device is let go.
    m_thread.reset();
    StopGroup(-1);
    std::unordered_set<std::shared_ptr<TSoundInstance>> instances;
    {
        TMutexLock lock(m_mutex);
        m_callbacks.clear();
        instances.swap(m_instances);
    }
    // Instances die outside the lock; those the game still holds play nothing from here on.
    instances.clear();
    m_data.reset();
    TSoundManager* self = this;
    // Clears the pointer only if it still names this manager; one created since stays published.
    gSoundManager.compare_exchange_strong(self, nullptr);
}

void TSoundManager::SetPaused(bool paused) {
    if (paused == m_paused.load()) return;
    m_paused = paused;
    TMutexLock lock(m_mutex);
    for (const auto& instance : m_instances)
        instance->SetPaused(paused);
}

void TSoundManager::SetMuted(bool muted) {
    if (muted == m_muted) return;
    m_muted = muted;
    // With a master volume of 0.8, muting stores 0.8 and sets 0; unmuting puts 0.8 back, but a 0.5
    // set meanwhile stays.
    if (muted) {
        m_volumeBeforeMute = GetGroupVolume(-1);
        SetMasterVolume(0.0f);
    } else if (GetGroupVolume(-1) == 0.0f) {
        SetMasterVolume(m_volumeBeforeMute);
    }
}

void TSoundManager::StopSound(const std::shared_ptr<TSound>& sound) {
    if (!sound) return;
    TMutexLock lock(m_mutex);
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        if ((*it)->GetOwner() == sound) {
            (*it)->Kill(0.0f);
            it = m_instances.erase(it);
        } else {
            ++it;
        }
    }
}

void TSoundManager::StopGroup(int group) {
    TMutexLock lock(m_mutex);
    for (auto it = m_instances.begin(); it != m_instances.end();) {
        if (group == -1 || (*it)->GetGroup() == group) {
            (*it)->Kill(0.0f);
            it = m_instances.erase(it);
        } else {
            ++it;
        }
    }
}

void TSoundManager::AddInstance(const std::shared_ptr<TSoundInstance>& instance) {
    if (!instance) return;
    TMutexLock lock(m_mutex);
    m_instances.insert(instance);
}

size_t TSoundManager::GetInstanceCount() {
    TMutexLock lock(m_mutex);
    return m_instances.size();
}

void TSoundManager::QueueCallback(const TSoundCallback& callback) {
    TMutexLock lock(m_mutex);
    m_callbacks.push_back(callback);
}

void TSoundManager::PumpCallbacks() {
    // The counter starts at 0: the first call only raises it to 1, the second resets it and
    // delivers.
    if (m_pumpCounter == 1) {
        m_pumpCounter = 0;
        DispatchCallbacks();
    } else {
        ++m_pumpCounter;
    }
}

void TSoundManager::DispatchCallbacks() {
    m_mutex.Lock();
    // Records put back, or queued by listeners, wait for the next pass.
    size_t n = m_callbacks.size();
    // With three records queued the pass takes three at most, so one put back is not looked at
    // twice. The empty test covers a listener that dispatches in turn and drains the queue.
    while (n > 0 && !m_callbacks.empty()) {
        --n;
        TSoundCallback record = std::move(m_callbacks.front());
        m_callbacks.pop_front();
        // Listeners are called without the lock.
        m_mutex.Unlock();
        bool putBack = false;
        if (record.instance && record.listener && record.instance->GetOwner()) {
            // Position 0 marks a move to the next segment. Otherwise it is the sound's length in
            // milliseconds, queued when decoding ended, ahead of playback: at play time 1500 of
            // 2000 the record goes to the back of the queue.
            if (record.position == 0)
                record.listener->OnSegmentFinished(*record.instance);
            else if (record.instance->GetPlayTime() < static_cast<int>(record.position))
                putBack = true;
            else
                record.listener->OnSoundFinished(*record.instance);
        }
        // Drops the record's hold on the instance before locking again, so that a last reference
        // does not destroy it under the lock.
        if (!putBack) record = TSoundCallback();
        m_mutex.Lock();
        if (putBack) m_callbacks.push_back(std::move(record));
    }
    m_mutex.Unlock();
}

float TSoundManager::GetGroupVolume(int group) const {
    if (group == -1) return m_masterVolume;
    auto it = m_groupVolumes.find(group);
    return it == m_groupVolumes.end() ? m_masterVolume : m_masterVolume * it->second;
}

float TSoundManager::GetEffectiveVolume(int group) {
    // ApplyVolumes and Update call this with the lock held, so the mutex must let its owner lock
    // it again.
    TMutexLock lock(m_mutex);
    auto it = m_groupVolumes.find(group);
    return it == m_groupVolumes.end() ? m_masterVolume : m_masterVolume * it->second;
}

void TSoundManager::SetMasterVolume(float volume) {
    {
        TMutexLock lock(m_mutex);
        m_masterVolume = volume;
    }
    ApplyVolumes();
}

void TSoundManager::SetGroupVolume(int group, float factor) {
    {
        TMutexLock lock(m_mutex);
        m_groupVolumes[group] = factor;
    }
    ApplyVolumes();
}

void TSoundManager::ApplyVolumes() {
    TMutexLock lock(m_mutex);
    for (const auto& instance : m_instances)
        instance->SetVolume(GetEffectiveVolume(instance->GetGroup()));
}

void TSoundManager::Update() {
    std::lock_guard<std::mutex> pass(m_updateMutex);
    {
        TMutexLock lock(m_mutex);
        for (auto it = m_instances.begin(); it != m_instances.end();) {
            const std::shared_ptr<TSoundInstance>& instance = *it;
            if (!instance) {
                ++it;
            } else if (instance->IsDonePlaying()) {
                it = m_instances.erase(it);
            } else {
                instance->SetVolume(GetEffectiveVolume(instance->GetGroup()));
                // The copied pointer keeps the instance alive once the lock is released and the
                // set may change.
                m_serviced.push_back(instance);
                ++it;
            }
        }
    }
    // An instance stopped or dropped meanwhile lives on until its refill is over, which then
    // finds it stopped.
    for (const std::shared_ptr<TSoundInstance>& instance : m_serviced)
        instance->Service();
    // An instance erased from the set meanwhile may die here, outside the manager's lock.
    m_serviced.clear();
}

} // namespace TS50
