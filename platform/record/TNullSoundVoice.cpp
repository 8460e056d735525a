/*
 * Derives a play cursor from a base position and the time since m_started, without a thread or
 * stored samples.
 */
#include "platform/record/TNullSoundVoice.h"

namespace TS50 {

TNullSoundVoice::TNullSoundVoice(const TSoundFormat& format, uint32_t bytes)
    : m_format(format), m_size(bytes) {}

uint32_t TNullSoundVoice::Cursor() const {
    if (!m_playing || m_size == 0) return m_base;
    // Whole blocks only. At 44100 Hz with 4-byte blocks, 0.5 s from base 0 is 88200 bytes, which
    // in a 65536-byte ring gives 22664.
    const double seconds = std::chrono::duration<double>(TClockType::now() - m_started).count();
    const uint64_t blocks = static_cast<uint64_t>(seconds * m_format.sampleRate);
    return static_cast<uint32_t>((m_base + blocks * m_format.BlockAlign()) % m_size);
}

TSoundResult TNullSoundVoice::GetCurrentPosition(uint32_t& play, uint32_t& write) {
    play = Cursor();
    write = play;
    return Snd::OK;
}

TSoundResult TNullSoundVoice::SetCurrentPosition(uint32_t position) {
    if (position >= m_size) return Snd::ERR_INVALIDCALL;
    m_base = position;
    // Restarts the clock; otherwise time already played would be added to the new position.
    m_started = TClockType::now();
    return Snd::OK;
}

TSoundResult TNullSoundVoice::Write(uint32_t offset, const void*, uint32_t count) {
    // Subtracting after the first test avoids the overflow of offset + count.
    return offset <= m_size && count <= m_size - offset ? Snd::OK : Snd::ERR_INVALIDCALL;
}

TSoundResult TNullSoundVoice::Play() {
    // Restarting the clock here would throw a playing cursor back to m_base.
    if (m_playing) return Snd::OK;
    m_started = TClockType::now();
    m_playing = true;
    return Snd::OK;
}

TSoundResult TNullSoundVoice::Stop() {
    // Must come before m_playing is cleared, since Cursor then returns the old m_base.
    m_base = Cursor();
    m_playing = false;
    return Snd::OK;
}

TSoundResult TNullSoundVoice::SetVolume(int32_t) {
    return Snd::OK;
}

} // namespace TS50
