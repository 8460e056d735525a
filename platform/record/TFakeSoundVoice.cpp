#include "platform/record/TFakeSoundVoice.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

TFakeSoundVoice::TFakeSoundVoice(const TSoundFormat& format, uint32_t bytes)
    : mFormat(format), mRing(bytes, 0) {}

TSoundResult TFakeSoundVoice::GetCurrentPosition(uint32_t& play, uint32_t& write) {
    std::lock_guard<std::mutex> lock(mLock);
    play = mPlay;
    write = mWrite;
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::SetCurrentPosition(uint32_t position) {
    std::lock_guard<std::mutex> lock(mLock);
    if (position >= mRing.size()) return Snd::ERR_INVALIDCALL;
    mCalls.push_back("position " + std::to_string(position));
    mPlay = position;
    mWrite = position;
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::Write(uint32_t offset, const void* bytes, uint32_t count) {
    std::lock_guard<std::mutex> lock(mLock);
    if (offset > mRing.size() || count > mRing.size() - offset) return Snd::ERR_INVALIDCALL;
    mCalls.push_back("write " + std::to_string(offset) + " " + std::to_string(count));
    std::memcpy(mRing.data() + offset, bytes, count);
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::Play() {
    std::lock_guard<std::mutex> lock(mLock);
    mCalls.push_back("play");
    mPlaying = true;
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::Stop() {
    std::lock_guard<std::mutex> lock(mLock);
    mCalls.push_back("stop");
    mPlaying = false;
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::SetVolume(int32_t attenuation) {
    std::lock_guard<std::mutex> lock(mLock);
    if (attenuation < -10000 || attenuation > 0) return Snd::ERR_INVALIDCALL;
    // Written down only when it changes: the sound thread sets it on every pass.
    if (attenuation != mVolume) mCalls.push_back("volume " + std::to_string(attenuation));
    mVolume = attenuation;
    return Snd::OK;
}

void TFakeSoundVoice::MoveCursors(uint32_t play, uint32_t write) {
    std::lock_guard<std::mutex> lock(mLock);
    mPlay = play % Size();
    mWrite = write % Size();
}

bool TFakeSoundVoice::IsPlaying() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mPlaying;
}

int32_t TFakeSoundVoice::GetVolume() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mVolume;
}

std::vector<uint8_t> TFakeSoundVoice::ReadRing(uint32_t offset, uint32_t count) const {
    std::lock_guard<std::mutex> lock(mLock);
    offset = std::min<uint32_t>(offset, Size());
    count = std::min<uint32_t>(count, Size() - offset);
    return std::vector<uint8_t>(mRing.begin() + offset, mRing.begin() + offset + count);
}

std::vector<std::string> TFakeSoundVoice::Calls() const {
    std::lock_guard<std::mutex> lock(mLock);
    return mCalls;
}

void TFakeSoundVoice::ClearCalls() {
    std::lock_guard<std::mutex> lock(mLock);
    mCalls.clear();
}

} // namespace TS50
