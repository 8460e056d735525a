#pragma once

#include "core/files/TFileData.h"

#include <memory>

namespace TS50 {

class TFileMapData;

// One member of a mounted pack, read from the pack's mapping; opened from a location
// "@slot:offset,size". Members are read-only.
class TFlatFileMap : public TFileData {
public:
    bool Open(const str& location, int mode) override;
    void Close() override;
    void Unget() override;
    void Seek(int32_t offset, int origin) override;
    uint32_t Length() override { return m_size; }
    int32_t Tell() override { return int32_t(m_position); }
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void*, uint32_t) override { return 0; }
    bool Eof() override { return m_eof; }

private:
    // Keeps the view alive while the member is open, even if its pack is remounted.
    std::shared_ptr<TFileMapData> m_mapping;
    const uint8_t* m_data = nullptr;
    uint32_t m_size = 0;
    uint32_t m_position = 0;
    int m_mode = 0;
    bool m_eof = true;
};

} // namespace TS50
