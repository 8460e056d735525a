/*
 * Reads a pack member straight out of its pack's shared mapping. Open takes slot, offset and size
 * from the location, checks the range and keeps a share of the mapping; Read, Seek and Unget then
 * move a position that stays between 0 and the member's size.
 */
#include "core/files/TFlatFileMap.h"

#include "core/base/TTraceLog.h"
#include "core/files/TFileMapData.h"
#include "core/files/TFileMapHandler.h"
#include "core/files/TMemoryRange.h"

#include <cstdlib>
#include <cstring>

namespace TS50 {

bool TFlatFileMap::Open(const str& location, int mode) {
    Close();
    const char* text = location.CStr();
    if (*text != '@') return false;
    std::shared_ptr<TFileMapData> mapping =
        TFileMapHandler::GetMapping(int(std::strtol(text + 1, nullptr, 10)));
    if (!mapping) return false;
    if (!mapping->Base()) {
        TraceLog(str("error reading ") + location + " from flat file");
        return false;
    }
    const char* colon = std::strchr(text, ':');
    const char* comma = std::strchr(text, ',');
    if (!colon || !comma) return false;
    uint64_t offset = std::strtoull(colon + 1, nullptr, 10);
    uint64_t size = std::strtoull(comma + 1, nullptr, 10);
    // Testing the offset first keeps the subtraction from wrapping. In a mapping of 100 bytes,
    // offset 90 with size 20 is refused, as only 10 bytes remain.
    if (offset > mapping->Size() || size > mapping->Size() - offset || size > UINT32_MAX) {
        TraceLog(str("error reading ") + location + " from flat file");
        return false;
    }
    m_mapping = std::move(mapping);
    m_data = m_mapping->Base() + offset;
    m_size = uint32_t(size);
    m_position = 0;
    m_mode = mode;
    m_eof = false;
    return true;
}

void TFlatFileMap::Close() {
    m_mapping.reset();
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
    m_eof = true;
}

void TFlatFileMap::Unget() {
    if (m_position > 0) --m_position;
    m_eof = false;
}

void TFlatFileMap::Seek(int32_t offset, int origin) {
    bool clamped = false;
    m_position = TMemoryRange::Seek(m_position, m_size, offset, origin, &clamped);
    // A seek that had to be clamped leaves the end flag as it was.
    if (!clamped) m_eof = false;
}

uint32_t TFlatFileMap::Read(void* buffer, uint32_t n) {
    uint32_t available = TMemoryRange::Clip(m_position, m_size, n);
    // Only a read that comes up short sets the flag; one ending exactly at the last byte does not.
    if (available < n) m_eof = true;
    if (available > 0) std::memcpy(buffer, m_data + m_position, available);
    m_position += available;
    return available;
}

} // namespace TS50
