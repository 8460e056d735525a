/*
 * Declares a view over memory it does not own, with a position that Seek, Read and Unget keep
 * between 0 and the size.
 */
#pragma once

#include "core/files/TFileData.h"

namespace TS50 {

// A registered read-only memory block, opened from a location "&address,size".
class TMemoryFile : public TFileData {
public:
    bool Open(const str& location, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(int32_t offset, int origin) override;
    uint32_t Length() override { return m_size; }
    int32_t Tell() override { return int32_t(m_position); }
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    // True as soon as the position reaches the size, without a short read first, and so also when
    // closed or empty.
    bool Eof() override { return m_position == m_size; }

private:
    const uint8_t* m_data = nullptr;
    uint32_t m_position = 0;
    uint32_t m_size = 0;
    int m_mode = 0;
};

} // namespace TS50
