#include "core/sound/TMemDataSource.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

namespace {
// Decoding goes in steps into room made once for the size the source claims, up to kMostAtOnce
// bytes; past that the room grows as the bytes come, so that a damaged header claiming a huge
// size allocates nothing it does not fill.
constexpr uint32_t kStep = 65536;
} // namespace

TMemDataSource::TMemDataSource(TSoundDataSource& source)
    : m_channels(source.GetChannels()), m_sampleRate(source.GetSampleRate()), m_length(source.GetLength()) {
    const uint32_t size = static_cast<uint32_t>(source.GetSize());
    const uint32_t step = kStep - kStep % source.GetFrameBytes();
    uint32_t done = 0;
    m_bytes.reserve(std::min(size, kMostAtOnce));
    // A read may deliver less than a step; only one that delivers nothing ends the stream.
    while (done < size) {
        const uint32_t want = std::min(step, size - done);
        m_bytes.resize(done + want);
        const uint32_t got = source.Read(m_bytes.data() + done, done, want);
        if (got == 0) break;
        done += got;
    }
    m_bytes.resize(done);
    // Only a stream that ended before its size leaves room to give back.
    if (m_bytes.capacity() != m_bytes.size()) m_bytes.shrink_to_fit();
}

uint32_t TMemDataSource::Read(void* destination, uint32_t position, uint32_t count) {
    if (position >= m_bytes.size()) return 0;
    uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(m_bytes.size()) - position);
    n -= n % GetFrameBytes();
    std::memcpy(destination, m_bytes.data() + position, n);
    return n;
}

} // namespace TS50
