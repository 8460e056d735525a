#include "core/sound/TSoundInstanceData.h"

#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/sound/TSoundDataSource.h"
#include "core/sound/TSoundDevice.h"
#include "core/sound/TSoundFade.h"
#include "core/sound/TSoundManagerData.h"
#include "core/sound/TSoundVoice.h"

#include <atomic>
#include <mutex>

namespace TS50 {

namespace {
constexpr const char* kSource = ".\\soundinstancedata";

// Refills decode here before they go to a voice, so that no refill allocates. Only the sound
// thread fills; the lock keeps out a second caller of the manager's pass (the main thread never
// takes it).
uint8_t gScratch[TSoundInstanceData::kHalfSize];
std::mutex gScratchLock;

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
    : TSoundSpooler(sound, source), m_clock(std::move(clock)), m_looping(looping) {
    if (source) {
        m_format.channels = static_cast<uint32_t>(source->GetChannels());
        m_format.sampleRate = static_cast<uint32_t>(source->GetSampleRate());
    }
    m_format.bitsPerSample = 16;
    m_halfSize = HalfSizeFor(m_format);
    if (m_format.BytesPerSecond() > 0)
        m_bufferSeconds = static_cast<float>(2 * m_halfSize) / static_cast<float>(m_format.BytesPerSecond());

    TSoundDevice* device = GetSoundDevice();
    if (!device) {
        if (!gNoDeviceReported.exchange(true))
            TraceLog("Warning: No DirectSound handle found. No sound device on system?");
        return;
    }
    std::shared_ptr<TSoundVoice> voice;
    if (!Check(device->CreateVoice(m_format, 2 * m_halfSize, voice), 128) || !voice) {
        // Nothing will ever play (the device makes no more voices): the instance is over.
        m_finished = true;
        return;
    }
    m_voice = std::move(voice);
    m_startPending = true;
}

TSoundInstanceData::~TSoundInstanceData() {
    TMutexLock lock(m_mutex);
    Stop(0.0f);
    m_voice.reset();
}

void TSoundInstanceData::SetInstance(std::weak_ptr<TSoundInstance> instance) {
    TMutexLock lock(m_mutex);
    m_instance = std::move(instance);
}

void TSoundInstanceData::SetListener(TSoundListener* listener) {
    TMutexLock lock(m_mutex);
    TSoundSpooler::SetListener(listener);
}

uint32_t TSoundInstanceData::HalfSizeFor(const TSoundFormat& format) {
    const uint32_t frame = format.BlockAlign();
    return frame == 0 ? kHalfSize : kHalfSize - kHalfSize % frame;
}

int32_t TSoundInstanceData::AttenuationFor(float volume) {
    if (volume == 0.0f) return -10000;
    return static_cast<int32_t>(-5000.0f * (1.0f - volume));
}

bool TSoundInstanceData::VoiceCall(TSoundResult result, int line) {
    if (Check(result, line)) return true;
    m_voice.reset();
    m_playing = false;
    m_startPending = false;
    m_finished = true;
    ++m_generation;
    return false;
}

bool TSoundInstanceData::StopVoice(int line) {
    return VoiceCall(m_voice->Stop(), line);
}

void TSoundInstanceData::Play(bool restart, float fadeIn) {
    TMutexLock lock(m_mutex);
    m_fade.reset();
    if (fadeIn > 0.0f) m_fade = std::make_unique<TSoundFade>(fadeIn, 0.0f, 1.0f, false, false);
    SetVolume(m_volume);
    if (restart) {
        // Back to the start of the ring, both halves due again, so that the sound starts over
        // from its first half (also when it was playing). A decode under way is stale now.
        if (m_voice && StopVoice(252)) VoiceCall(m_voice->SetCurrentPosition(0), 252);
        m_lastFilledHalf = 2;
        m_endHalf = 0;
        m_rewindPending = true;
        ++m_generation;
    }
    if (m_voice && (!m_playing || restart)) {
        m_startPending = true;
        m_playing = true;
    }
}

void TSoundInstanceData::Stop(float fadeOut) {
    TMutexLock lock(m_mutex);
    m_fade.reset();
    if (!m_voice || !m_playing) {
        m_finished = true;
    } else if (fadeOut > 0.0f) {
        // Plays on while it fades; the stop at the fade's end marks the start as pending.
        m_fade = std::make_unique<TSoundFade>(fadeOut, 1.0f, 0.0f, true, false);
        return;
    } else {
        StopVoice(434);
        m_playing = false;
        m_finished = true;
        ++m_generation;
    }
    m_startPending = true;
}

void TSoundInstanceData::SetPaused(bool pause, float fade) {
    TMutexLock lock(m_mutex);
    m_fade.reset();
    if (!pause) {
        // A voice that never got its first half is filled before it plays: the next service
        // does both.
        if (m_voice && !m_startPending) VoiceCall(m_voice->Play(), 552);
        m_playing = true;
    } else if (fade > 0.0f) {
        m_fade = std::make_unique<TSoundFade>(fade, 1.0f, 0.0f, false, true);
    } else if (m_voice && m_playing) {
        StopVoice(545);
        m_playing = false;
    }
}

void TSoundInstanceData::SetVolume(float volume) {
    TMutexLock lock(m_mutex);
    m_volume = volume;
    float factor = 1.0f;
    if (m_fade) {
        bool over = false;
        factor = m_fade->Evaluate(over);
        if (over) {
            const bool stop = m_fade->StopsAtEnd();
            const bool pause = m_fade->PausesAtEnd();
            m_fade.reset();
            if (stop) Stop(0.0f);
            if (pause) SetPaused(true, 0.0f);
        }
    }
    if (m_voice) VoiceCall(m_voice->SetVolume(AttenuationFor(volume * factor)), 487);
}

uint32_t TSoundInstanceData::DueHalf(bool force) {
    if (!m_voice || !m_playing) return 0;
    if (m_rewindPending) {
        m_rewindPending = false;
        m_dataEnded = !Rewind();
    }
    uint32_t play = 0;
    uint32_t write = 0;
    if (!VoiceCall(m_voice->GetCurrentPosition(play, write), 307)) return 0;

    uint32_t half = 1;
    if (!m_startPending && !force) {
        if (write < m_halfSize)
            half = 2;
        else if (play <= m_halfSize)
            return 0;
    }
    if (half == m_lastFilledHalf) {
        if (m_startPending) {
            m_startPending = false;
            VoiceCall(m_voice->Play(), 348);
        }
        return 0;
    }
    if (m_dataEnded && m_endHalf != 0 && half != m_endHalf) {
        // Playback has left the half that holds the end of the sound.
        m_finished = true;
        if (StopVoice(360)) m_playing = false;
        return 0;
    }
    return half;
}

void TSoundInstanceData::Service(bool force) {
    uint32_t half = 0;
    uint64_t generation = 0;
    {
        TMutexLock lock(m_mutex);
        half = DueHalf(force);
        if (half == 0) return;
        generation = m_generation;
    }
    // The decode, most of the pass's work, holds no lock that another thread takes.
    std::lock_guard<std::mutex> scratch(gScratchLock);
    uint32_t written = 0;
    const bool dataEnded = !Fill(m_halfSize, gScratch, written, m_looping);

    TMutexLock lock(m_mutex);
    if (generation != m_generation || !m_voice) return;
    m_lastFilledHalf = half;
    m_dataEnded = dataEnded;
    if (written == 0) m_endHalf = half;
    // The whole half goes out: the decoded bytes and silence behind them.
    if (!VoiceCall(m_voice->Write(half == 1 ? 0 : m_halfSize, gScratch, m_halfSize), 389)) return;
    // Paused meanwhile, it starts when it resumes.
    if (m_startPending && m_playing) {
        m_startPending = false;
        VoiceCall(m_voice->Play(), 410);
    }
}

} // namespace TS50
