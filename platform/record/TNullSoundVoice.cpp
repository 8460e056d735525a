#include "platform/record/TNullSoundVoice.h"

namespace TS50 {

TNullSoundVoice::TNullSoundVoice(const TSoundFormat& format, uint32_t bytes)
    : mFormat(format), mSize(bytes) {}

uint32_t TNullSoundVoice::Cursor() const {
    if (!mPlaying || mSize == 0) return mBase;
    const double seconds = std::chrono::duration<double>(TClockType::now() - mStarted).count();
    const uint64_t blocks = static_cast<uint64_t>(seconds * mFormat.sampleRate);
    return static_cast<uint32_t>((mBase + blocks * mFormat.BlockAlign()) % mSize);
}

TSoundResult TNullSoundVoice::GetCurrentPosition(uint32_t& play, uint32_t& write) {
    play = Cursor();
    write = play;
    return Snd::OK;
}

TSoundResult TNullSoundVoice::SetCurrentPosition(uint32_t position) {
    if (position >= mSize) return Snd::ERR_INVALIDCALL;
    mBase = position;
    mStarted = TClockType::now();
    return Snd::OK;
}

TSoundResult TNullSoundVoice::Write(uint32_t offset, const void*, uint32_t count) {
    return offset <= mSize && count <= mSize - offset ? Snd::OK : Snd::ERR_INVALIDCALL;
}

TSoundResult TNullSoundVoice::Play() {
    if (mPlaying) return Snd::OK;
    mStarted = TClockType::now();
    mPlaying = true;
    return Snd::OK;
}

TSoundResult TNullSoundVoice::Stop() {
    mBase = Cursor();
    mPlaying = false;
    return Snd::OK;
}

TSoundResult TNullSoundVoice::SetVolume(int32_t) {
    return Snd::OK;
}

} // namespace TS50
