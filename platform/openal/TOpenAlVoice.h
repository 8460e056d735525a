#pragma once

#include "core/sound/TSoundVoice.h"

#include <AL/al.h>

#include <cstdint>
#include <deque>
#include <memory>
#include <vector>

namespace TS50 {

class TOpenAlContext;

// A voice on an OpenAL source. The two halves of the ring are two AL buffers: writing a half
// queues its buffer behind the one playing, so the halves play back to back without a gap. The
// play cursor is the front buffer's half plus the source's offset in it. When the queue runs dry
// before the next half was written (the source stops: an underrun), the ring goes round as a
// ring does: the next half is queued again as it stands and the source restarts. Writes take
// whole halves, which is all the spooler writes.
//
// A mono voice plays in both channels at the full level of its samples, as a centred mono voice
// always has: its halves go to the source as stereo, each sample written to both channels
// (OpenAL Soft pans a mono source by a law that takes each channel down about 4.4 dB).
//
// Sounds of 3 to 8 channels, in the speaker order Vorbis files give them (Layout), play through
// OpenAL Soft's surround formats (quadraphonic, 5.1, 6.1, 7.1), each channel moved to its place in
// the format's order; 3 channels (left, centre, right) and 5 channels (5.1 without its
// low-frequency channel) play as 5.1 with the channels they lack silent. The library places each
// channel at its speaker's angle and mixes them down to the output's speakers.
//
// A device that was lost (unplugged, its server gone) reports every voice's position as
// Snd::ERR_BUFFERLOST.
class TOpenAlVoice : public TSoundVoice {
public:
    TOpenAlVoice(std::shared_ptr<TOpenAlContext> context, const TSoundFormat& format, uint32_t bytes);
    ~TOpenAlVoice() override;
    TOpenAlVoice(const TOpenAlVoice&) = delete;
    TOpenAlVoice& operator=(const TOpenAlVoice&) = delete;

    // False when the source or its buffers could not be made.
    bool IsValid() const { return m_valid; }

    // How a sound of a number of channels goes to the library: the buffer format, its channel
    // count, and for each of its channels the sound's channel that feeds it (-1: silence).
    struct TLayout {
        ALenum format = 0;
        uint32_t channels = 0;
        int8_t from[8] = {};
    };
    // False for a channel count that has no layout (0, or more than 8).
    static bool Layout(uint32_t channels, TLayout& layout);

    TSoundResult GetCurrentPosition(uint32_t& play, uint32_t& write) override;
    // Snaps to the start of the half that holds the position.
    TSoundResult SetCurrentPosition(uint32_t position) override;
    TSoundResult Write(uint32_t offset, const void* bytes, uint32_t count) override;
    TSoundResult Play() override;
    TSoundResult Stop() override;
    TSoundResult SetVolume(int32_t attenuation) override;

    // The source gain for an attenuation in hundredths of a decibel: 10^(attenuation / 2000), and
    // 0 for -10000 and below. A linear volume x thus plays at 10^(-2.5 (1 - x)).
    static float GainFor(int32_t attenuation);

private:
    // Takes the buffers that have played off the queue.
    void Reclaim();
    // After an underrun: queues the next half again if nothing is queued, and restarts.
    void KeepPlaying();
    void Queue(int half);
    // Stops the source and empties its queue.
    void Clear();
    bool IsSourcePlaying() const;
    TSoundResult Result() const;

    std::shared_ptr<TOpenAlContext> m_context;
    bool m_valid = false;
    ALuint m_source = 0;
    ALuint m_buffers[2] = {0, 0};
    TLayout m_layout;
    // The sound's channels, and whether its samples go to the library as they are.
    uint32_t m_channels;
    bool m_asIs = true;
    ALsizei m_rate = 0;
    uint32_t m_size;
    uint32_t m_half;
    // The frames of a half.
    uint32_t m_halfFrames;
    // A half in the buffer's layout, when it is not the sound's own.
    std::unique_ptr<int16_t[]> m_arranged;
    // Whether each half's buffer has been given samples (a new voice's buffers are empty).
    bool m_filled[2] = {false, false};
    // The halves queued on the source, in play order.
    std::deque<int> m_queue;
    // Where the cursor stands while nothing is queued: behind the last half played.
    uint32_t m_idlePosition = 0;
    bool m_wanted = false;
};

} // namespace TS50
