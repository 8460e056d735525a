/*
 * Each call records a frame's end time and upload in a 60-slot ring and publishes its duration;
 * the other figures are recomputed only when the ring wraps.
 */
#include "core/render/TFrameStatistics.h"

#include "core/base/TTraceLog.h"
#include "core/base/str.h"

namespace TS50 {

bool TFrameStatistics::EndFrame(uint32_t now, uint32_t upload, int virtualVram, bool writeLine) {
    m_lastFrameMs.store(now - m_stamps[(m_slot + kSlots - 1) % kSlots]);
    m_stamps[m_slot] = now;
    m_uploads[m_slot] = upload;
    m_slot = (m_slot + 1) % kSlots;
    if (m_slot != 0) return false;

    // 60 frames in no time give infinity, which is what the division says.
    m_fps.store(60000.0f / static_cast<float>(now - m_stamps[0]));
    // With 16 ms frames the ring wraps every 960 ms, so the first wrap after an update stops here
    // and the second, at 1920 ms, goes on.
    if (now - m_lastUpdate <= 1000) return false;

    // Sixty 32-bit counts can exceed 32 bits, hence the wider sum.
    uint64_t sum = 0;
    uint32_t largest = 0;
    for (uint32_t bytes : m_uploads) {
        sum += bytes;
        if (bytes > largest) largest = bytes;
    }
    m_averageUpload.store(static_cast<float>(sum) / kSlots);
    m_maxUpload.store(largest);
    if (writeLine) {
        TraceLog(str::Printf(
            "fps: %5.2f | avg thrash: %9.1fkB  max thrash: %dkB @ virtual VRAM capacity %dMb",
            static_cast<double>(m_fps.load()), static_cast<double>(m_averageUpload.load()) / 1024.0,
            static_cast<int>(largest / 1024), virtualVram / 1048576));
    }
    m_lastUpdate = now;
    return true;
}

} // namespace TS50
