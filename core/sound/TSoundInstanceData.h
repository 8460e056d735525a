#pragma once

#include "core/base/TMutex.h"
#include "core/sound/TSoundSpooler.h"
#include "core/sound/TSoundTypes.h"

#include <atomic>
#include <cstdint>
#include <memory>

namespace TS50 {

class TClock;
class TSoundFade;
class TSoundVoice;

// What plays one sound instance: a voice whose ring of kSoundBufferSize bytes is used as two
// halves. While one half plays, the sound thread decodes the next stretch of the sound into the
// other. It also keeps the instance's volume, its fade, and whether it plays and has finished.
// Every operation holds the instance's lock, which is taken after the sound manager's, except the
// decode itself: the sound thread decodes without any lock (only it touches the spooler and the
// memory it decodes into) and takes the lock again to hand the half to the voice, unless a
// restart or a stop came meanwhile, which makes the decoded half stale.
//
// A voice that fails (none could be made, or its device went away) ends the instance: it is
// finished, with the one log line the failure wrote, and makes no more calls on the voice.
class TSoundInstanceData : public TSoundSpooler {
public:
    // Halves are numbered 1 (the first) and 2 (the second). A half holds whole frames of the
    // sound's format: kHalfSize bytes, or the whole frames below it (262,140 bytes of 3 or 6
    // channels), and the ring is two halves.
    static constexpr uint32_t kHalfSize = kSoundBufferSize / 2;
    static uint32_t HalfSizeFor(const TSoundFormat& format);

    // Makes the voice on the published sound device; without a device the instance plays
    // nothing and is finished only when stopped. When the device cannot make a voice (OpenAL
    // Soft's limit of sources) the instance is finished from the start.
    TSoundInstanceData(std::shared_ptr<TClock> clock, const std::shared_ptr<TSoundDataSource>& source,
                       const std::shared_ptr<TSound>& sound, bool looping);
    ~TSoundInstanceData() override;

    void SetInstance(std::weak_ptr<TSoundInstance> instance);
    // The listener told about segment and sound ends (the sound thread reads it while filling).
    void SetListener(TSoundListener* listener);

    // Starts playing (with restart: from the start of the sound, also when it plays already),
    // fading in from silence over fadeIn seconds when above 0. The next service rewinds the
    // sound, fills the first half and starts the voice.
    void Play(bool restart, float fadeIn);
    // Stops at once, or fades out over fadeOut seconds and stops then.
    void Stop(float fadeOut);
    // Pauses (at once or after a fade) keeping the voice's place, or resumes from there.
    void SetPaused(bool pause, float fade);
    // The volume (a linear factor) times the fade's factor goes to the voice; this also moves
    // fades on and ends them.
    void SetVolume(float volume);
    // The sound thread's refill: chooses the half that is due, decodes into it and starts the
    // voice when a start is pending; finds the end of a sound that does not loop.
    void Service(bool force);

    bool IsFinished() const { return m_finished.load(); }

    // The voice attenuation for a linear volume, in hundredths of a decibel: -10000 (silence) for
    // 0, else -5000 * (1 - volume) truncated toward zero.
    static int32_t AttenuationFor(float volume);

private:
    bool StopVoice(int line);
    // False, after ending the instance, when the voice call failed (its one log line says why).
    bool VoiceCall(TSoundResult result, int line);
    // Under the lock: the half that is due for a refill (1 or 2), or 0 when none is; starts the
    // voice or ends the instance as the cursors say.
    uint32_t DueHalf(bool force);

    TMutex m_mutex;
    std::shared_ptr<TClock> m_clock;
    std::shared_ptr<TSoundVoice> m_voice;
    TSoundFormat m_format;
    uint32_t m_halfSize = kHalfSize;
    float m_bufferSeconds = 0.0f;
    float m_volume = 1.0f;
    std::unique_ptr<TSoundFade> m_fade;
    uint32_t m_lastFilledHalf = 2;
    uint32_t m_endHalf = 0;
    // Counts restarts and stops: a decode that began before one is not handed over.
    uint64_t m_generation = 0;
    bool m_rewindPending = false;
    bool m_startPending = false;
    bool m_playing = false;
    std::atomic<bool> m_finished{false};
    bool m_looping;
    bool m_dataEnded = false;
};

} // namespace TS50
