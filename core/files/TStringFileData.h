/*
 * Declares an in-memory file that owns its bytes. Position stays within length, and length within
 * capacity, so a write cannot leave a gap of unwritten bytes.
 */
#pragma once

#include "core/files/TFileData.h"

#include <memory>

namespace TS50 {

// The growable memory file behind the path "buffer:"; it starts empty whatever the mode.
class TStringFileData : public TFileData {
public:
    bool Open(const str& path, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(int32_t offset, int origin) override;
    uint32_t Length() override { return m_length; }
    int32_t Tell() override { return int32_t(m_position); }
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;
    bool Eof() override { return m_eof; }
    // Null before the first write. The pointer goes stale when a later write grows the block or
    // the file is closed, and the bytes count only up to Length.
    const uint8_t* Buffer() override { return m_bytes.get(); }

    uint32_t Capacity() const { return m_capacity; }

private:
    std::unique_ptr<uint8_t[]> m_bytes;
    uint32_t m_capacity = 0;
    uint32_t m_length = 0;
    uint32_t m_position = 0;
    int m_mode = 0;
    bool m_eof = true;
};

} // namespace TS50
