#include "core/sound/TSoundInstance.h"

#include "core/base/TTraceLog.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstanceData.h"
#include "core/sound/TSoundManager.h"
#include "core/system/Settings.h"
#include "core/system/TClock.h"

namespace TS50 {

TSoundInstance::TSoundInstance(const std::shared_ptr<TSound>& sound, bool looping)
    : mLooping(looping), mGroup(sound ? sound->GetGroup() : 0), mClock(TClock::Create()),
      mWatchOwner(GetSettingBool("warnondeadsound")) {
    if (mWatchOwner) {
        mWatchedOwner = sound;
        if (sound) mOwnerName = sound->GetFileName();
    } else {
        mHeldOwner = sound;
    }
    mData = std::make_unique<TSoundInstanceData>(mClock, sound ? sound->GetDataSource() : nullptr, sound,
                                                 looping);
}

TSoundInstance::~TSoundInstance() = default;

void TSoundInstance::AttachData() {
    mData->SetInstance(weak_from_this());
}

void TSoundInstance::SetListener(TSoundListener* listener) {
    mData->SetListener(listener);
}

void TSoundInstance::Play(float fadeIn) {
    TSoundManager* manager = GetSoundManager();
    SetPaused(manager && manager->IsPaused());
    if (!mPaused.load()) mData->Play(true, fadeIn);
    mClock->Stop();
    mClock->Resume();
}

void TSoundInstance::SetPaused(bool pause) {
    if (mKilled.load()) {
        // A killed instance stays silent: a pause stops it again, a resume does nothing.
        if (pause) mData->Stop(0.0f);
        return;
    }
    if (pause == mPaused.load()) return;
    mPaused = pause;
    mData->SetPaused(pause, 0.0f);
    if (pause)
        mClock->Pause();
    else
        mClock->Resume();
}

void TSoundInstance::Kill(float fadeOut) {
    mKilled = true;
    mData->Stop(fadeOut);
}

void TSoundInstance::SetVolume(float volume) {
    mData->SetVolume(volume);
}

void TSoundInstance::Service() {
    mData->Service(false);
}

int TSoundInstance::GetPlayTime() const {
    return mClock->GetTime();
}

std::shared_ptr<TSound> TSoundInstance::GetOwner() const {
    std::lock_guard<std::mutex> lock(mOwnerLock);
    if (std::shared_ptr<TSound> watched = mWatchedOwner.lock()) return watched;
    return mHeldOwner;
}

void TSoundInstance::SetOwner(const std::shared_ptr<TSound>& sound) {
    std::lock_guard<std::mutex> lock(mOwnerLock);
    if (mWatchOwner)
        mWatchedOwner = sound;
    else
        mHeldOwner = sound;
}

int TSoundInstance::GetGroup() const {
    std::shared_ptr<TSound> owner = GetOwner();
    return owner ? owner->GetGroup() : mGroup;
}

bool TSoundInstance::IsDonePlaying() {
    if ((GetGroup() != 0 || mLooping) && mWatchOwner) {
        bool ownerGone;
        str name;
        {
            std::lock_guard<std::mutex> lock(mOwnerLock);
            ownerGone = mWatchedOwner.expired();
            name = mOwnerName;
        }
        if (ownerGone) {
            TraceLog(str::Printf("TSoundInstance[%p:%s]::IsDonePlaying() notices no owner - calls Kill.",
                                 static_cast<const void*>(this), name.CStr()));
            Kill(0.0f);
            return true;
        }
    }
    return mData->IsFinished();
}

} // namespace TS50
