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

    // The most a source is decoded into at once: 2 s at 192,000 Hz of 8 channels fit.
    static constexpr uint32_t kMostAtOnce = 8u << 20;

    uint32_t Read(void* destination, uint32_t position, uint32_t count) override;
    uint64_t GetSize() const override { return m_bytes.size(); }
    int GetSampleRate() const override { return m_sampleRate; }
    int GetChannels() const override { return m_channels; }
    float GetLength() const override { return m_length; }

private:
    std::vector<uint8_t> m_bytes;
    int m_channels = 0;
    int m_sampleRate = 0;
    float m_length = 0.0f;
};

} // namespace TS50
