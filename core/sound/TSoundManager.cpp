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

TSoundManager* GetSoundManager() {
    return gSoundManager.load();
}

TSoundManager::TSoundManager(std::unique_ptr<TSoundDevice> device, bool startThread) {
    gSoundManager.store(this);
    mData = std::make_unique<TSoundManagerData>(std::move(device));
    mThread = std::make_unique<TSoundThread>(*this);
    if (startThread) mThread->Start(0);
}

TSoundManager::~TSoundManager() {
    mThread.reset();
    StopGroup(-1);
    std::unordered_set<std::shared_ptr<TSoundInstance>> instances;
    {
        TMutexLock lock(mMutex);
        mCallbacks.clear();
        instances.swap(mInstances);
    }
    // Instances die outside the lock; those the game still holds play nothing from here on.
    instances.clear();
    mData.reset();
    TSoundManager* self = this;
    gSoundManager.compare_exchange_strong(self, nullptr);
}

void TSoundManager::SetPaused(bool paused) {
    if (paused == mPaused.load()) return;
    mPaused = paused;
    TMutexLock lock(mMutex);
    for (const auto& instance : mInstances)
        instance->SetPaused(paused);
}

void TSoundManager::SetMuted(bool muted) {
    if (muted == mMuted) return;
    mMuted = muted;
    if (muted) {
        mVolumeBeforeMute = GetGroupVolume(-1);
        SetMasterVolume(0.0f);
    } else if (GetGroupVolume(-1) == 0.0f) {
        SetMasterVolume(mVolumeBeforeMute);
    }
}

void TSoundManager::StopSound(const std::shared_ptr<TSound>& sound) {
    if (!sound) return;
    TMutexLock lock(mMutex);
    for (auto it = mInstances.begin(); it != mInstances.end();) {
        if ((*it)->GetOwner() == sound) {
            (*it)->Kill(0.0f);
            it = mInstances.erase(it);
        } else {
            ++it;
        }
    }
}

void TSoundManager::StopGroup(int group) {
    TMutexLock lock(mMutex);
    for (auto it = mInstances.begin(); it != mInstances.end();) {
        if (group == -1 || (*it)->GetGroup() == group) {
            (*it)->Kill(0.0f);
            it = mInstances.erase(it);
        } else {
            ++it;
        }
    }
}

void TSoundManager::AddInstance(const std::shared_ptr<TSoundInstance>& instance) {
    if (!instance) return;
    TMutexLock lock(mMutex);
    mInstances.insert(instance);
}

size_t TSoundManager::GetInstanceCount() {
    TMutexLock lock(mMutex);
    return mInstances.size();
}

void TSoundManager::QueueCallback(const TSoundCallback& callback) {
    TMutexLock lock(mMutex);
    mCallbacks.push_back(callback);
}

void TSoundManager::PumpCallbacks() {
    if (mPumpCounter == 1) {
        mPumpCounter = 0;
        DispatchCallbacks();
    } else {
        ++mPumpCounter;
    }
}

void TSoundManager::DispatchCallbacks() {
    mMutex.Lock();
    // Records put back, or queued by listeners, wait for the next pass.
    size_t n = mCallbacks.size();
    while (n > 0 && !mCallbacks.empty()) {
        --n;
        TSoundCallback record = std::move(mCallbacks.front());
        mCallbacks.pop_front();
        // Listeners are called without the lock.
        mMutex.Unlock();
        bool putBack = false;
        if (record.instance && record.listener && record.instance->GetOwner()) {
            if (record.position == 0)
                record.listener->OnSegmentFinished(*record.instance);
            else if (record.instance->GetPlayTime() < static_cast<int>(record.position))
                putBack = true;
            else
                record.listener->OnSoundFinished(*record.instance);
        }
        if (!putBack) record = TSoundCallback();
        mMutex.Lock();
        if (putBack) mCallbacks.push_back(std::move(record));
    }
    mMutex.Unlock();
}

float TSoundManager::GetGroupVolume(int group) const {
    if (group == -1) return mMasterVolume;
    auto it = mGroupVolumes.find(group);
    return it == mGroupVolumes.end() ? mMasterVolume : mMasterVolume * it->second;
}

float TSoundManager::GetEffectiveVolume(int group) {
    TMutexLock lock(mMutex);
    auto it = mGroupVolumes.find(group);
    return it == mGroupVolumes.end() ? mMasterVolume : mMasterVolume * it->second;
}

void TSoundManager::SetMasterVolume(float volume) {
    {
        TMutexLock lock(mMutex);
        mMasterVolume = volume;
    }
    ApplyVolumes();
}

void TSoundManager::SetGroupVolume(int group, float factor) {
    {
        TMutexLock lock(mMutex);
        mGroupVolumes[group] = factor;
    }
    ApplyVolumes();
}

void TSoundManager::ApplyVolumes() {
    TMutexLock lock(mMutex);
    for (const auto& instance : mInstances)
        instance->SetVolume(GetEffectiveVolume(instance->GetGroup()));
}

void TSoundManager::Update() {
    TMutexLock lock(mMutex);
    for (auto it = mInstances.begin(); it != mInstances.end();) {
        const std::shared_ptr<TSoundInstance>& instance = *it;
        if (!instance) {
            ++it;
        } else if (instance->IsDonePlaying()) {
            it = mInstances.erase(it);
        } else {
            instance->SetVolume(GetEffectiveVolume(instance->GetGroup()));
            instance->Service();
            ++it;
        }
    }
}

} // namespace TS50
