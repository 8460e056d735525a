/*
 * Serves reads from memory whose address and size are written in decimal in the location, so
 * "&4096,16" means 16 bytes at address 4096. Nothing is copied on Open, and Close just forgets the
 * pointer, so the block must outlive the open file.
 */
#include "core/files/TMemoryFile.h"

#include "core/files/TMemoryRange.h"

#include <cstdlib>
#include <cstring>

namespace TS50 {

bool TMemoryFile::Open(const str& location, int mode) {
    Close();
    m_mode = mode;
    if (mode >= 1) return false; // registered blocks are read-only
    const char* text = location.CStr();
    if (*text != '&') return false;
    uintptr_t address = uintptr_t(std::strtoull(text + 1, nullptr, 10));
    const char* comma = std::strchr(text, ',');
    if (address == 0 || !comma) {
        Close();
        return false;
    }
    m_data = reinterpret_cast<const uint8_t*>(address);
    m_size = uint32_t(std::strtoul(comma + 1, nullptr, 10));
    m_position = 0;
    return true;
}

void TMemoryFile::Close() {
    m_data = nullptr;
    m_size = 0;
    m_position = 0;
}

void TMemoryFile::Unget() {
    if (m_position > 0) --m_position;
}

void TMemoryFile::Seek(int32_t offset, int origin) {
    m_position = TMemoryRange::Seek(m_position, m_size, offset, origin);
}

uint32_t TMemoryFile::Read(void* buffer, uint32_t n) {
    n = TMemoryRange::Clip(m_position, m_size, n);
    // After Close the size is 0, so Clip gives 0 and the null pointer is not read.
    if (n > 0) std::memcpy(buffer, m_data + m_position, n);
    m_position += n;
    return n;
}

} // namespace TS50
