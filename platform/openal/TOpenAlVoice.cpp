#include "platform/openal/TOpenAlVoice.h"

#include "platform/openal/LibraryReadNote.h"
#include "platform/openal/TOpenAlContext.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace TS50 {

TOpenAlVoice::TOpenAlVoice(std::shared_ptr<TOpenAlContext> context, const TSoundFormat& format,
                           uint32_t bytes)
    : m_context(std::move(context)), m_format(AL_FORMAT_STEREO16),
      m_rate(static_cast<ALsizei>(format.sampleRate)), m_size(bytes), m_half(bytes / 2),
      m_widen(format.channels == 1 ? 2 : 1) {
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) return;
    alGenBuffers(2, m_buffers);
    if (alGetError() != AL_NO_ERROR) {
        m_buffers[0] = m_buffers[1] = 0;
        return;
    }
    // A plain voice: no position in space, no distance, stereo straight to the speakers.
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    if (m_context->HasExtension("AL_SOFT_direct_channels"))
        alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // Written on the sound thread, which should not allocate there; not cleared, as every sample
    // is written before it is sent.
    if (m_widen == 2) m_widened.reset(new int16_t[m_half]);
    m_valid = alGetError() == AL_NO_ERROR;
}

TOpenAlVoice::~TOpenAlVoice() {
    if (m_source != 0) {
        alSourceStop(m_source);
        alSourcei(m_source, AL_BUFFER, 0);
        alDeleteSources(1, &m_source);
    }
    if (m_buffers[0] != 0) alDeleteBuffers(2, m_buffers);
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
    alGetSourcei(m_source, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void TOpenAlVoice::Reclaim() {
    ALint processed = 0;
    alGetSourcei(m_source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !m_queue.empty(); --processed) {
        ALuint buffer = 0;
        alSourceUnqueueBuffers(m_source, 1, &buffer);
        const int played = m_queue.front();
        m_queue.pop_front();
        m_idlePosition = static_cast<uint32_t>((played + 1) % 2) * m_half;
    }
}

void TOpenAlVoice::Queue(int half) {
    if (!m_filled[half]) {
        // Both halves start as silence, as a new ring does; most voices write a half before they
        // play it, so the silence is made only when one is queued unwritten.
        const std::vector<uint8_t> silence(static_cast<size_t>(m_half) * m_widen, 0);
        alBufferData(m_buffers[half], m_format, silence.data(), static_cast<ALsizei>(silence.size()), m_rate);
        m_filled[half] = true;
    }
    alSourceQueueBuffers(m_source, 1, &m_buffers[half]);
    m_queue.push_back(half);
}

void TOpenAlVoice::Clear() {
    alSourceStop(m_source);
    alSourcei(m_source, AL_BUFFER, 0);
    m_queue.clear();
}

void TOpenAlVoice::KeepPlaying() {
    if (!m_wanted || IsSourcePlaying()) return;
    if (m_queue.empty()) Queue(static_cast<int>(m_idlePosition / m_half));
    alSourcePlay(m_source);
}

TSoundResult TOpenAlVoice::GetCurrentPosition(uint32_t& play, uint32_t& write) {
    if (!m_context->IsConnected()) return Snd::ERR_BUFFERLOST;
    alGetError();
    Reclaim();
    KeepPlaying();
    if (m_queue.empty()) {
        play = m_idlePosition;
    } else {
        // The offset counts from the front of the queue; it may already lie in the next half.
        ALint offset = 0;
        alGetSourcei(m_source, AL_BYTE_OFFSET, &offset);
        const uint64_t inRing = static_cast<uint64_t>(std::max<ALint>(offset, 0)) / m_widen;
        play = static_cast<uint32_t>((m_queue.front() * uint64_t(m_half) + inRing) % m_size);
    }
    write = play;
    return Result();
}

TSoundResult TOpenAlVoice::SetCurrentPosition(uint32_t position) {
    if (position >= m_size) return Snd::ERR_INVALIDCALL;
    alGetError();
    Clear();
    m_idlePosition = position / m_half * m_half;
    if (m_wanted) KeepPlaying();
    return Result();
}

TSoundResult TOpenAlVoice::Write(uint32_t offset, const void* bytes, uint32_t count) {
    if ((offset != 0 && offset != m_half) || count != m_half) return Snd::ERR_INVALIDCALL;
    const int half = static_cast<int>(offset / m_half);
    alGetError();
    Reclaim();
    // A half still waiting in the queue (or playing) cannot be changed there: the queue starts
    // over from the new contents.
    if (std::find(m_queue.begin(), m_queue.end(), half) != m_queue.end()) Clear();
    NoteLibraryRead(bytes, count);
    if (m_widen == 2) {
        // Each mono sample to both channels.
        const auto* samples = static_cast<const uint8_t*>(bytes);
        for (uint32_t i = 0; i < count / 2; ++i) {
            int16_t sample;
            std::memcpy(&sample, samples + 2 * i, sizeof sample);
            m_widened[2 * i] = m_widened[2 * i + 1] = sample;
        }
        alBufferData(m_buffers[half], m_format, m_widened.get(), static_cast<ALsizei>(2 * count), m_rate);
    } else {
        alBufferData(m_buffers[half], m_format, bytes, static_cast<ALsizei>(count), m_rate);
    }
    m_filled[half] = true;
    Queue(half);
    // A source that ran dry restarts with the new half.
    if (m_wanted && !IsSourcePlaying()) alSourcePlay(m_source);
    return Result();
}

TSoundResult TOpenAlVoice::Play() {
    alGetError();
    m_wanted = true;
    Reclaim();
    if (m_queue.empty()) Queue(static_cast<int>(m_idlePosition / m_half));
    if (!IsSourcePlaying()) alSourcePlay(m_source);
    return Result();
}

TSoundResult TOpenAlVoice::Stop() {
    alGetError();
    m_wanted = false;
    alSourcePause(m_source);
    return Result();
}

TSoundResult TOpenAlVoice::SetVolume(int32_t attenuation) {
    alGetError();
    alSourcef(m_source, AL_GAIN, GainFor(attenuation));
    return Result();
}

} // namespace TS50
