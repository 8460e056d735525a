#include "core/sound/TMemDataSource.h"

#include <algorithm>
#include <cstring>

namespace TS50 {

namespace {
// Decoding goes in steps, so that a damaged header claiming a huge size allocates nothing it
// does not fill.
constexpr uint32_t kStep = 65536;
} // namespace

TMemDataSource::TMemDataSource(TSoundDataSource& source)
    : mChannels(source.GetChannels()), mSampleRate(source.GetSampleRate()), mLength(source.GetLength()) {
    const uint32_t size = static_cast<uint32_t>(source.GetSize());
    uint32_t done = 0;
    while (done < size) {
        const uint32_t want = std::min(kStep, size - done);
        mBytes.resize(done + want);
        const uint32_t got = source.Read(mBytes.data() + done, done, want);
        done += got;
        if (got < want) break;
    }
    mBytes.resize(done);
    mBytes.shrink_to_fit();
}

uint32_t TMemDataSource::Read(void* destination, uint32_t position, uint32_t count) {
    if (position >= mBytes.size()) return 0;
    const uint32_t n = std::min<uint32_t>(count, static_cast<uint32_t>(mBytes.size()) - position);
    std::memcpy(destination, mBytes.data() + position, n);
    return n;
}

} // namespace TS50
