/*
 * Stands in for a hardware voice with a byte ring, two cursors, a playing flag and a volume,
 * guarded by one mutex. The calls that change the voice check the lost flag first, then any
 * arguments, and only then log and act, so a refused call leaves no trace. Playing moves no cursor
 * by itself, and nothing clears the lost flag once Lose has set it.
 */
#include "platform/record/TFakeSoundVoice.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

TFakeSoundVoice::TFakeSoundVoice(const TSoundFormat& format, uint32_t bytes)
    : m_format(format), m_ring(bytes, 0) {}

TSoundResult TFakeSoundVoice::GetCurrentPosition(uint32_t& play, uint32_t& write) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost) return Snd::ERR_BUFFERLOST;
    play = m_play;
    write = m_write;
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::SetCurrentPosition(uint32_t position) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost) return Snd::ERR_BUFFERLOST;
    // The last valid position is size - 1; the size itself is refused, not wrapped to 0.
    if (position >= m_ring.size()) return Snd::ERR_INVALIDCALL;
    m_calls.push_back("position " + std::to_string(position));
    m_play = position;
    m_write = position;
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::Write(uint32_t offset, const void* bytes, uint32_t count) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost) return Snd::ERR_BUFFERLOST;
    // Comparing count with the room left avoids an overflow in offset + count. In a ring of 1000
    // bytes, offset 900 takes at most 100 bytes; a longer write is refused, so the caller must
    // split it at the end of the ring.
    if (offset > m_ring.size() || count > m_ring.size() - offset) return Snd::ERR_INVALIDCALL;
    m_calls.push_back("write " + std::to_string(offset) + " " + std::to_string(count));
    std::memcpy(m_ring.data() + offset, bytes, count);
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::Play() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost) return Snd::ERR_BUFFERLOST;
    m_calls.push_back("play");
    m_playing = true;
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::Stop() {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost) return Snd::ERR_BUFFERLOST;
    m_calls.push_back("stop");
    m_playing = false;
    return Snd::OK;
}

TSoundResult TFakeSoundVoice::SetVolume(int32_t attenuation) {
    std::lock_guard<std::mutex> lock(m_lock);
    if (m_lost) return Snd::ERR_BUFFERLOST;
    if (attenuation < -10000 || attenuation > 0) return Snd::ERR_INVALIDCALL;
    // Written down only when it changes: the sound thread sets it on every pass.
    if (attenuation != m_volume) m_calls.push_back("volume " + std::to_string(attenuation));
    m_volume = attenuation;
    return Snd::OK;
}

void TFakeSoundVoice::MoveCursors(uint32_t play, uint32_t write) {
    std::lock_guard<std::mutex> lock(m_lock);
    // Positions wrap: in a ring of 8192 bytes, 10000 becomes 1808. The ring must not be empty,
    // which CreateVoice ensures by refusing 0 bytes. Size takes no lock, so it can be called here.
    m_play = play % Size();
    m_write = write % Size();
}

void TFakeSoundVoice::Lose() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_lost = true;
    m_playing = false;
}

bool TFakeSoundVoice::IsPlaying() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_playing;
}

int32_t TFakeSoundVoice::GetVolume() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_volume;
}

std::vector<uint8_t> TFakeSoundVoice::ReadRing(uint32_t offset, uint32_t count) const {
    std::lock_guard<std::mutex> lock(m_lock);
    // A request past the end is shortened: of 1000 bytes, offset 900 with count 200 gives 100
    // bytes, and offset 1200 gives none.
    offset = std::min<uint32_t>(offset, Size());
    count = std::min<uint32_t>(count, Size() - offset);
    return std::vector<uint8_t>(m_ring.begin() + offset, m_ring.begin() + offset + count);
}

std::vector<std::string> TFakeSoundVoice::Calls() const {
    std::lock_guard<std::mutex> lock(m_lock);
    return m_calls;
}

void TFakeSoundVoice::ClearCalls() {
    std::lock_guard<std::mutex> lock(m_lock);
    m_calls.clear();
}

} // namespace TS50
