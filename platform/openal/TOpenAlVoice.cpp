#include "platform/openal/TOpenAlVoice.h"

#include "platform/openal/TOpenAlContext.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace TS50 {

TOpenAlVoice::TOpenAlVoice(std::shared_ptr<TOpenAlContext> context, const TSoundFormat& format,
                           uint32_t bytes)
    : mContext(std::move(context)), mFormat(format.channels == 1 ? AL_FORMAT_MONO16 : AL_FORMAT_STEREO16),
      mRate(static_cast<ALsizei>(format.sampleRate)), mSize(bytes), mHalf(bytes / 2) {
    alGetError();
    alGenSources(1, &mSource);
    if (alGetError() != AL_NO_ERROR) return;
    alGenBuffers(2, mBuffers);
    if (alGetError() != AL_NO_ERROR) {
        mBuffers[0] = mBuffers[1] = 0;
        return;
    }
    // Both halves start as silence, as a new ring does.
    const std::vector<uint8_t> silence(mHalf, 0);
    for (ALuint buffer : mBuffers)
        alBufferData(buffer, mFormat, silence.data(), static_cast<ALsizei>(mHalf), mRate);
    // A plain voice: no position in space, no distance, stereo straight to the speakers.
    alSourcei(mSource, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(mSource, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(mSource, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(mSource, AL_LOOPING, AL_FALSE);
    if (mContext->HasExtension("AL_SOFT_direct_channels"))
        alSourcei(mSource, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    mValid = alGetError() == AL_NO_ERROR;
}

TOpenAlVoice::~TOpenAlVoice() {
    if (mSource != 0) {
        alSourceStop(mSource);
        alSourcei(mSource, AL_BUFFER, 0);
        alDeleteSources(1, &mSource);
    }
    if (mBuffers[0] != 0) alDeleteBuffers(2, mBuffers);
}

float TOpenAlVoice::GainFor(int32_t attenuation) {
    if (attenuation <= -10000) return 0.0f;
    return static_cast<float>(std::pow(10.0, static_cast<double>(attenuation) / 2000.0));
}

TSoundResult TOpenAlVoice::Result() const {
    return alGetError() == AL_NO_ERROR ? Snd::OK : Snd::ERR_GENERIC;
}

bool TOpenAlVoice::IsSourcePlaying() const {
    ALint state = AL_STOPPED;
    alGetSourcei(mSource, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void TOpenAlVoice::Reclaim() {
    ALint processed = 0;
    alGetSourcei(mSource, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !mQueue.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(mSource, 1, &buffer);
        const int played = mQueue.front();
        mQueue.pop_front();
        mIdlePosition = static_cast<uint32_t>((played + 1) % 2) * mHalf;
    }
}

void TOpenAlVoice::Queue(int half) {
    alSourceQueueBuffers(mSource, 1, &mBuffers[half]);
    mQueue.push_back(half);
}

void TOpenAlVoice::Clear() {
    alSourceStop(mSource);
    alSourcei(mSource, AL_BUFFER, 0);
    mQueue.clear();
}

void TOpenAlVoice::KeepPlaying() {
    if (!mWanted || IsSourcePlaying()) return;
    if (mQueue.empty()) Queue(static_cast<int>(mIdlePosition / mHalf));
    alSourcePlay(mSource);
}

TSoundResult TOpenAlVoice::GetCurrentPosition(uint32_t& play, uint32_t& write) {
    alGetError();
    Reclaim();
    KeepPlaying();
    if (mQueue.empty()) {
        play = mIdlePosition;
    } else {
        // The offset counts from the front of the queue; it may already lie in the next half.
        ALint offset = 0;
        alGetSourcei(mSource, AL_BYTE_OFFSET, &offset);
        play = static_cast<uint32_t>((mQueue.front() * uint64_t(mHalf) + std::max<ALint>(offset, 0)) % mSize);
    }
    write = play;
    return Result();
}

TSoundResult TOpenAlVoice::SetCurrentPosition(uint32_t position) {
    if (position >= mSize) return Snd::ERR_INVALIDCALL;
    alGetError();
    Clear();
    mIdlePosition = position / mHalf * mHalf;
    if (mWanted) KeepPlaying();
    return Result();
}

TSoundResult TOpenAlVoice::Write(uint32_t offset, const void* bytes, uint32_t count) {
    if ((offset != 0 && offset != mHalf) || count != mHalf) return Snd::ERR_INVALIDCALL;
    const int half = static_cast<int>(offset / mHalf);
    alGetError();
    Reclaim();
    // A half still waiting in the queue (or playing) cannot be changed there: the queue starts
    // over from the new contents.
    if (std::find(mQueue.begin(), mQueue.end(), half) != mQueue.end()) Clear();
    alBufferData(mBuffers[half], mFormat, bytes, static_cast<ALsizei>(count), mRate);
    Queue(half);
    // A source that ran dry restarts with the new half.
    if (mWanted && !IsSourcePlaying()) alSourcePlay(mSource);
    return Result();
}

TSoundResult TOpenAlVoice::Play() {
    alGetError();
    mWanted = true;
    Reclaim();
    if (mQueue.empty()) Queue(static_cast<int>(mIdlePosition / mHalf));
    if (!IsSourcePlaying()) alSourcePlay(mSource);
    return Result();
}

TSoundResult TOpenAlVoice::Stop() {
    alGetError();
    mWanted = false;
    alSourcePause(mSource);
    return Result();
}

TSoundResult TOpenAlVoice::SetVolume(int32_t attenuation) {
    alGetError();
    alSourcef(mSource, AL_GAIN, GainFor(attenuation));
    return Result();
}

} // namespace TS50
