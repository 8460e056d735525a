#pragma once

#include "core/sound/TSoundDataSource.h"

#include <vector>

namespace TS50 {

// A whole sound decoded to PCM once, for short sounds that play often.
class TMemDataSource : public TSoundDataSource {
public:
    // Decodes all of the source. The size is what the source actually delivered, so that a
    // stream that ends early (or claims more than it holds) leaves no undefined bytes behind.
    explicit TMemDataSource(TSoundDataSource& source);

    uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
    uint64_t GetSize() const override { return mBytes.size(); }
    int GetSampleRate() const override { return mSampleRate; }
    int GetChannels() const override { return mChannels; }
    float GetLength() const override { return mLength; }

private:
    std::vector<uint8_t> mBytes;
    int mChannels = 0;
    int mSampleRate = 0;
    float mLength = 0.0f;
};

} // namespace TS50
