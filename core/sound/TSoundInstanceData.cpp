#include "core/sound/TSoundInstanceData.h"

#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/sound/TSoundDataSource.h"
#include "core/sound/TSoundDevice.h"
#include "core/sound/TSoundFade.h"
#include "core/sound/TSoundManagerData.h"
#include "core/sound/TSoundVoice.h"

#include <atomic>

namespace TS50 {

namespace {
constexpr const char* kSource = ".\\soundinstancedata";

// Fills decode here before they go to a voice, so that no refill allocates. Only the sound
// thread fills, one instance at a time under the sound manager's lock.
uint8_t gScratch[TSoundInstanceData::kHalfSize];

// Without a sound device the program runs silent; saying so once is enough.
std::atomic<bool> gNoDeviceReported{false};

bool Check(TSoundResult result, int line) {
    if (!SoundFailed(result)) return true;
    TraceDxError(static_cast<unsigned>(result), kSource, line);
    return false;
}
} // namespace

TSoundInstanceData::TSoundInstanceData(std::shared_ptr<TClock> clock,
                                       const std::shared_ptr<TSoundDataSource>& source,
                                       const std::shared_ptr<TSound>& sound, bool looping)
    : TSoundSpooler(sound, source), mClock(std::move(clock)), mLooping(looping) {
    if (source) {
        mFormat.channels = static_cast<uint32_t>(source->GetChannels());
        mFormat.sampleRate = static_cast<uint32_t>(source->GetSampleRate());
    }
    mFormat.bitsPerSample = 16;
    if (mFormat.BytesPerSecond() > 0)
        mBufferSeconds = static_cast<float>(kSoundBufferSize) / static_cast<float>(mFormat.BytesPerSecond());

    TSoundDevice* device = GetSoundDevice();
    if (!device) {
        if (!gNoDeviceReported.exchange(true))
            TraceLog("Warning: No DirectSound handle found. No sound device on system?");
        return;
    }
    std::shared_ptr<TSoundVoice> voice;
    if (!Check(device->CreateVoice(mFormat, kSoundBufferSize, voice), 128) || !voice) return;
    mVoice = std::move(voice);
    mStartPending = true;
}

TSoundInstanceData::~TSoundInstanceData() {
    TMutexLock lock(mMutex);
    Stop(0.0f);
    mVoice.reset();
}

void TSoundInstanceData::SetInstance(std::weak_ptr<TSoundInstance> instance) {
    TMutexLock lock(mMutex);
    mInstance = std::move(instance);
}

void TSoundInstanceData::SetListener(TSoundListener* listener) {
    TMutexLock lock(mMutex);
    TSoundSpooler::SetListener(listener);
}

int32_t TSoundInstanceData::AttenuationFor(float volume) {
    if (volume == 0.0f) return -10000;
    return static_cast<int32_t>(-5000.0f * (1.0f - volume));
}

void TSoundInstanceData::StopVoice(int line) {
    Check(mVoice->Stop(), line);
}

void TSoundInstanceData::Play(bool restart, float fadeIn) {
    TMutexLock lock(mMutex);
    mFade.reset();
    if (fadeIn > 0.0f) mFade = std::make_unique<TSoundFade>(fadeIn, 0.0f, 1.0f, false, false);
    SetVolume(mVolume);
    if (restart) {
        if (mVoice) {
            StopVoice(252);
            // Back to the start of the ring, both halves due again, so that the sound starts
            // over from its first half (also when it was playing).
            Check(mVoice->SetCurrentPosition(0), 252);
        }
        mLastFilledHalf = 2;
        mEndHalf = 0;
        mDataEnded = !Rewind();
    }
    if (mVoice && (!mPlaying || restart)) {
        mStartPending = true;
        mPlaying = true;
    }
}

void TSoundInstanceData::Stop(float fadeOut) {
    TMutexLock lock(mMutex);
    mFade.reset();
    if (!mVoice || !mPlaying) {
        mFinished = true;
    } else if (fadeOut > 0.0f) {
        // Plays on while it fades; the stop at the fade's end marks the start as pending.
        mFade = std::make_unique<TSoundFade>(fadeOut, 1.0f, 0.0f, true, false);
        return;
    } else {
        StopVoice(434);
        mPlaying = false;
        mFinished = true;
    }
    mStartPending = true;
}

void TSoundInstanceData::SetPaused(bool pause, float fade) {
    TMutexLock lock(mMutex);
    mFade.reset();
    if (!pause) {
        // A voice that never got its first half is filled before it plays: the next service
        // does both.
        if (mVoice && !mStartPending) Check(mVoice->Play(), 552);
        mPlaying = true;
    } else if (fade > 0.0f) {
        mFade = std::make_unique<TSoundFade>(fade, 1.0f, 0.0f, false, true);
    } else if (mVoice && mPlaying) {
        StopVoice(545);
        mPlaying = false;
    }
}

void TSoundInstanceData::SetVolume(float volume) {
    TMutexLock lock(mMutex);
    mVolume = volume;
    float factor = 1.0f;
    if (mFade) {
        bool over = false;
        factor = mFade->Evaluate(over);
        if (over) {
            const bool stop = mFade->StopsAtEnd();
            const bool pause = mFade->PausesAtEnd();
            mFade.reset();
            if (stop) Stop(0.0f);
            if (pause) SetPaused(true, 0.0f);
        }
    }
    if (mVoice) Check(mVoice->SetVolume(AttenuationFor(volume * factor)), 487);
}

void TSoundInstanceData::Service(bool force) {
    TMutexLock lock(mMutex);
    if (!mVoice || !mPlaying) return;
    uint32_t play = 0;
    uint32_t write = 0;
    if (!Check(mVoice->GetCurrentPosition(play, write), 307)) return;

    uint32_t half = 1;
    if (!mStartPending && !force) {
        if (write < kHalfSize)
            half = 2;
        else if (play <= kHalfSize)
            return;
    }
    if (half == mLastFilledHalf) {
        if (mStartPending) {
            mStartPending = false;
            Check(mVoice->Play(), 348);
        }
        return;
    }
    if (mDataEnded && mEndHalf != 0 && half != mEndHalf) {
        // Playback has left the half that holds the end of the sound.
        mFinished = true;
        StopVoice(360);
        mPlaying = false;
        return;
    }

    mLastFilledHalf = half;
    uint32_t written = 0;
    mDataEnded = !Fill(kHalfSize, gScratch, written, mLooping);
    if (written == 0) mEndHalf = half;
    // The whole half goes out: the decoded bytes and silence behind them.
    if (!Check(mVoice->Write(half == 1 ? 0 : kHalfSize, gScratch, kHalfSize), 389)) return;
    if (mStartPending) {
        mStartPending = false;
        Check(mVoice->Play(), 410);
    }
}

} // namespace TS50
