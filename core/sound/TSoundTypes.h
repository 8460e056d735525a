#pragma once

#include <cstdint>

namespace TS50 {

// Results of the sound device's calls, with the values the engine's error lines have always shown.
using TSoundResult = int32_t;

namespace Snd {
constexpr TSoundResult OK = 0;
constexpr TSoundResult ERR_GENERIC = static_cast<TSoundResult>(0x80004005u);
constexpr TSoundResult ERR_OUTOFMEMORY = static_cast<TSoundResult>(0x8007000Eu);
constexpr TSoundResult ERR_INVALIDCALL = static_cast<TSoundResult>(0x88780032u);
constexpr TSoundResult ERR_BADFORMAT = static_cast<TSoundResult>(0x88780064u);
constexpr TSoundResult ERR_NODRIVER = static_cast<TSoundResult>(0x88780078u);
// The device went away (unplugged, its sound server gone): its voices play no more.
constexpr TSoundResult ERR_BUFFERLOST = static_cast<TSoundResult>(0x88780096u);
} // namespace Snd

inline bool SoundFailed(TSoundResult result) {
    return result < 0;
}

// Interleaved signed little-endian PCM.
struct TSoundFormat {
    uint32_t channels = 2;
    uint32_t sampleRate = 44100;
    uint32_t bitsPerSample = 16;

    uint32_t BlockAlign() const { return channels * bitsPerSample / 8; }
    uint32_t BytesPerSecond() const { return BlockAlign() * sampleRate; }
};

// Every instance plays through a ring of this many bytes, refilled one half at a time.
constexpr uint32_t kSoundBufferSize = 524288;

} // namespace TS50
