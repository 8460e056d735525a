#pragma once

#include "core/sound/TSoundVoice.h"

#include <chrono>

namespace TS50 {

// A voice that outputs nothing but plays in real time: while it plays, its play cursor goes
// round the ring at the format's byte rate, so sounds reach their end and finish as they would
// on a sound card.
class TNullSoundVoice : public TSoundVoice {
public:
    TNullSoundVoice(const TSoundFormat& format, uint32_t bytes);

    TSoundResult GetCurrentPosition(uint32_t& play, uint32_t& write) override;
    TSoundResult SetCurrentPosition(uint32_t position) override;
    TSoundResult Write(uint32_t offset, const void* bytes, uint32_t count) override;
    TSoundResult Play() override;
    TSoundResult Stop() override;
    TSoundResult SetVolume(int32_t attenuation) override;

private:
    using TClockType = std::chrono::steady_clock;

    uint32_t Cursor() const;

    const TSoundFormat m_format;
    const uint32_t m_size;
    bool m_playing = false;
    // The cursor when playback last started (or was moved), and when that was.
    uint32_t m_base = 0;
    TClockType::time_point m_started;
};

} // namespace TS50
