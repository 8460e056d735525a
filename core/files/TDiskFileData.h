#pragma once

#include "core/files/TFileData.h"

#include <cstdio>

namespace TS50 {

// A file on disk, through a stdio stream.
class TDiskFileData : public TFileData {
public:
    ~TDiskFileData() override;
    bool Open(const str& path, int mode) override;
    void Close() override;
    // Pushes back the last byte Read delivered, once.
    void Unget() override;
    void Seek(int32_t offset, int origin) override;
    uint32_t Length() override;
    int32_t Tell() override;
    uint32_t Read(void* buffer, uint32_t n) override;
    uint32_t Write(const void* buffer, uint32_t n) override;
    bool Eof() override;

private:
    std::FILE* m_stream = nullptr;
    int m_lastByte = -1;
};

} // namespace TS50
