#include "platform/openal/TOpenAlVoice.h"

#include "platform/openal/LibraryReadNote.h"
#include "platform/openal/TOpenAlContext.h"

#include <AL/alext.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace TS50 {

bool TOpenAlVoice::Layout(uint32_t channels, TLayout& layout) {
    // The sound's orders (Vorbis): 1 mono; 2 left, right; 3 left, centre, right; 4 front left,
    // front right, rear left, rear right; 5 front left, centre, front right, rear left, rear
    // right; 6 the same and the low-frequency channel; 7 front left, centre, front right, side
    // left, side right, rear centre, low frequency; 8 front left, centre, front right, side left,
    // side right, rear left, rear right, low frequency.
    // The library's: stereo left, right; quadraphonic front left, front right, rear left, rear
    // right; 5.1 front left, front right, centre, low frequency, rear left, rear right; 6.1 front
    // left, front right, centre, low frequency, rear centre, side left, side right; 7.1 front left,
    // front right, centre, low frequency, rear left, rear right, side left, side right.
    static const TLayout kLayouts[8] = {
        {AL_FORMAT_STEREO16, 2, {0, 0}},
        {AL_FORMAT_STEREO16, 2, {0, 1}},
        {AL_FORMAT_51CHN16, 6, {0, 2, 1, -1, -1, -1}},
        {AL_FORMAT_QUAD16, 4, {0, 1, 2, 3}},
        {AL_FORMAT_51CHN16, 6, {0, 2, 1, -1, 3, 4}},
        {AL_FORMAT_51CHN16, 6, {0, 2, 1, 5, 3, 4}},
        {AL_FORMAT_61CHN16, 7, {0, 2, 1, 6, 5, 3, 4}},
        {AL_FORMAT_71CHN16, 8, {0, 2, 1, 7, 5, 6, 3, 4}},
    };
    if (channels < 1 || channels > 8) return false;
    layout = kLayouts[channels - 1];
    return true;
}

TOpenAlVoice::TOpenAlVoice(std::shared_ptr<TOpenAlContext> context, const TSoundFormat& format,
                           uint32_t bytes)
    : m_context(std::move(context)), m_channels(format.channels),
      m_rate(static_cast<ALsizei>(format.sampleRate)), m_size(bytes), m_half(bytes / 2),
      m_halfFrames(format.channels > 0 ? bytes / 2 / (format.channels * 2) : 0) {
    if (!Layout(m_channels, m_layout)) return;
    for (uint32_t c = 0; c < m_layout.channels; ++c)
        if (m_layout.channels != m_channels || m_layout.from[c] != static_cast<int8_t>(c)) m_asIs = false;
    alGetError();
    alGenSources(1, &m_source);
    if (alGetError() != AL_NO_ERROR) return;
    alGenBuffers(2, m_buffers);
    if (alGetError() != AL_NO_ERROR) {
        m_buffers[0] = m_buffers[1] = 0;
        return;
    }
    // A plain voice: no position in space, no distance, stereo straight to the speakers. A
    // surround voice is placed speaker by speaker instead: straight to the speakers, its channels
    // that the output lacks would be dropped.
    alSourcei(m_source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(m_source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(m_source, AL_ROLLOFF_FACTOR, 0.0f);
    alSourcei(m_source, AL_LOOPING, AL_FALSE);
    if (m_layout.format == AL_FORMAT_STEREO16 && m_context->HasExtension("AL_SOFT_direct_channels"))
        alSourcei(m_source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    // Written on the sound thread, which should not allocate there; not cleared, as every sample
    // is written before it is sent.
    if (!m_asIs) m_arranged.reset(new int16_t[size_t(m_halfFrames) * m_layout.channels]);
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
        const std::vector<uint8_t> silence(size_t(m_halfFrames) * m_layout.channels * 2, 0);
        alBufferData(m_buffers[half], m_layout.format, silence.data(), static_cast<ALsizei>(silence.size()),
                     m_rate);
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
        // The offset (in frames) counts from the front of the queue; it may already lie in the
        // next half.
        ALint offset = 0;
        alGetSourcei(m_source, AL_SAMPLE_OFFSET, &offset);
        const uint64_t inRing = static_cast<uint64_t>(std::max<ALint>(offset, 0)) * m_channels * 2;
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
    if (m_asIs) {
        alBufferData(m_buffers[half], m_layout.format, bytes, static_cast<ALsizei>(count), m_rate);
    } else {
        // Each of the buffer's channels from the sound's channel that feeds it.
        const auto* samples = static_cast<const uint8_t*>(bytes);
        int16_t* out = m_arranged.get();
        for (uint32_t frame = 0; frame < m_halfFrames; ++frame) {
            const uint8_t* in = samples + size_t(frame) * m_channels * 2;
            for (uint32_t c = 0; c < m_layout.channels; ++c, ++out) {
                const int from = m_layout.from[c];
                int16_t sample = 0;
                if (from >= 0) std::memcpy(&sample, in + 2 * from, sizeof sample);
                *out = sample;
            }
        }
        alBufferData(m_buffers[half], m_layout.format, m_arranged.get(),
                     static_cast<ALsizei>(size_t(m_halfFrames) * m_layout.channels * 2), m_rate);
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
