#pragma once

#include <atomic>
#include <cstdint>

namespace TS50 {

// The rolling record of the last 60 frames: their end times and texture uploads. Every 60 frames it
// computes the frame rate, and at most once a second the average and maximum upload, which it can
// write to the trace log as one line. The published figures may be read from any thread.
class TFrameStatistics {
public:
    static constexpr int kSlots = 60;

    // Records a frame that ended at now (ms) with upload bytes counted; writes the frame-rate line
    // when the figures were renewed and writeLine is set. virtualVram is the budget in bytes.
    // Returns true when the average and maximum were renewed.
    bool EndFrame(uint32_t now, uint32_t upload, int virtualVram, bool writeLine);

    float GetFps() const { return m_fps.load(); }
    float GetAverageUpload() const { return m_averageUpload.load(); }
    uint32_t GetMaxUpload() const { return m_maxUpload.load(); }
    uint32_t GetLastFrameMs() const { return m_lastFrameMs.load(); }
    int GetSlot() const { return m_slot; }

private:
    uint32_t m_uploads[kSlots] = {};
    int m_slot = 0;
    std::atomic<float> m_fps{0.0f};
    std::atomic<float> m_averageUpload{0.0f};
    std::atomic<uint32_t> m_maxUpload{0};
    std::atomic<uint32_t> m_lastFrameMs{0};
    uint32_t m_stamps[kSlots] = {};
    uint32_t m_lastUpdate = 0;
};

} // namespace TS50
