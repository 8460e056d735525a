#pragma once

#include "core/sound/TSoundVoice.h"

#include <mutex>
#include <string>
#include <vector>

namespace TS50 {

// A voice for tests: it keeps its ring of bytes, writes down every call it receives ("play",
// "stop", "position 0", "write 262144 262144", "volume -2500"), and its cursors stand still until
// the test moves them as the hardware would. Safe to use from the test while the sound thread
// services it.
class TFakeSoundVoice : public TSoundVoice {
public:
    TFakeSoundVoice(const TSoundFormat& format, uint32_t bytes);

    TSoundResult GetCurrentPosition(uint32_t& play, uint32_t& write) override;
    TSoundResult SetCurrentPosition(uint32_t position) override;
    TSoundResult Write(uint32_t offset, const void* bytes, uint32_t count) override;
    TSoundResult Play() override;
    TSoundResult Stop() override;
    TSoundResult SetVolume(int32_t attenuation) override;

    // From now on every call fails with Snd::ERR_BUFFERLOST, as on a device that went away.
    void Lose();

    // Moves the play cursor; the write cursor follows a little behind the hardware's lead.
    void MoveCursors(uint32_t play, uint32_t write);
    void MovePlayCursor(uint32_t play) { MoveCursors(play, (play + kWriteLead) % Size()); }

    bool IsPlaying() const;
    int32_t GetVolume() const;
    const TSoundFormat& GetFormat() const { return m_format; }
    uint32_t Size() const { return static_cast<uint32_t>(m_ring.size()); }
    std::vector<uint8_t> ReadRing(uint32_t offset, uint32_t count) const;
    std::vector<std::string> Calls() const;
    void ClearCalls();

    // How far a real device's write cursor runs ahead of its play cursor.
    static constexpr uint32_t kWriteLead = 4096;

private:
    mutable std::mutex m_lock;
    const TSoundFormat m_format;
    std::vector<uint8_t> m_ring;
    uint32_t m_play = 0;
    uint32_t m_write = 0;
    bool m_playing = false;
    int32_t m_volume = 0;
    bool m_lost = false;
    std::vector<std::string> m_calls;
};

} // namespace TS50
