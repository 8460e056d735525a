/*
 * Implements a file held in one heap block that grows as it is written. Read and Write share a
 * single position, so data just written is read back only after a Seek or Unget. Writing
 * overwrites from the position and extends the length only when it passes the old end.
 */
#include "core/files/TStringFileData.h"

#include "core/files/TMemoryRange.h"

#include <cstring>

namespace TS50 {

bool TStringFileData::Open(const str&, int mode) {
    Close();
    m_eof = false;
    m_mode = mode;
    return true;
}

void TStringFileData::Close() {
    m_bytes.reset();
    m_capacity = 0;
    m_length = 0;
    m_position = 0;
    m_eof = true;
}

void TStringFileData::Unget() {
    if (m_position > 0) --m_position;
    m_eof = false;
}

void TStringFileData::Seek(int32_t offset, int origin) {
    bool clamped = false;
    m_position = TMemoryRange::Seek(m_position, m_length, offset, origin, &clamped);
    if (!clamped) m_eof = false;
}

uint32_t TStringFileData::Read(void* buffer, uint32_t n) {
    uint32_t available = TMemoryRange::Clip(m_position, m_length, n);
    if (available < n) m_eof = true;
    if (available > 0) std::memcpy(buffer, m_bytes.get() + m_position, available);
    m_position += available;
    return available;
}

uint32_t TStringFileData::Write(const void* buffer, uint32_t n) {
    if (n == 0) return 0;
    // Summed in 64 bits so that a write ending past the 32-bit limit is refused whole instead of
    // wrapping.
    uint64_t end = uint64_t(m_position) + n;
    if (end > UINT32_MAX) return 0;
    if (end > m_capacity) {
        // Double the capacity; when that is still too small, add twice the write.
        uint64_t capacity = uint64_t(m_capacity) * 2;
        // From empty, a 10-byte write gives capacity 20. With 20 bytes full, 50 more need 70;
        // doubling gives 40, so the capacity becomes 40 + 100 = 140.
        if (capacity < end) capacity += uint64_t(n) * 2;
        if (capacity > UINT32_MAX) capacity = UINT32_MAX;
        std::unique_ptr<uint8_t[]> grown(new uint8_t[capacity]);
        // Only the written bytes are carried over; the rest of the new block is uninitialised.
        if (m_length > 0) std::memcpy(grown.get(), m_bytes.get(), m_length);
        m_bytes = std::move(grown);
        m_capacity = uint32_t(capacity);
    }
    std::memcpy(m_bytes.get() + m_position, buffer, n);
    m_position += n;
    if (m_position > m_length) m_length = m_position;
    return n;
}

} // namespace TS50
