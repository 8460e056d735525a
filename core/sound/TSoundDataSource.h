#pragma once

#include <cstdint>

namespace TS50 {

// Decoded sound: signed 16-bit little-endian samples, channels interleaved, readable from any byte
// position. All instances of a sound share its source; the sound thread reads it for one instance
// at a time.
class TSoundDataSource {
public:
    virtual ~TSoundDataSource() = default;

    // Copies up to count decoded bytes starting at position, a frame's first byte; returns how
    // many were delivered. A source delivers whole frames only (a count that is not a whole
    // number of frames is cut to one). It may deliver fewer than were asked where it decodes in
    // pieces, so a reader asks again from where the read ended: only a read that delivers nothing
    // ends the stream (its end, or data that cannot be decoded).
    virtual uint32_t Read(void* destination, uint32_t position, uint32_t count) = 0;
    // Total decoded bytes.
    virtual uint64_t GetSize() const = 0;
    virtual int GetSampleRate() const = 0;
    virtual int GetChannels() const = 0;
    // Seconds.
    virtual float GetLength() const = 0;

    // The bytes of one frame: a sample of every channel.
    uint32_t GetFrameBytes() const {
        return GetChannels() > 0 ? static_cast<uint32_t>(GetChannels()) * 2u : 2u;
    }
};

} // namespace TS50
