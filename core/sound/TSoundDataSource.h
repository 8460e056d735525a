#pragma once

#include <cstdint>

namespace TS50 {

// Decoded sound: signed 16-bit little-endian samples, channels interleaved, readable from any byte
// position. All instances of a sound share its source; the sound thread reads it for one instance
// at a time.
class TSoundDataSource {
public:
    virtual ~TSoundDataSource() = default;

    // Copies up to count decoded bytes starting at position; returns how many were delivered
    // (fewer at the end of the stream or where the data cannot be decoded).
    virtual uint32_t Read(void* destination, uint32_t position, uint32_t count) = 0;
    // Total decoded bytes.
    virtual uint64_t GetSize() const = 0;
    virtual int GetSampleRate() const = 0;
    virtual int GetChannels() const = 0;
    // Seconds.
    virtual float GetLength() const = 0;
};

} // namespace TS50
