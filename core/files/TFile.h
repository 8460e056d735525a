#pragma once

#include "core/base/str.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TFileData;

// Open modes: read; write (create or truncate); append; read and update (the file must exist).
// Any other value opens like kFileRead.
constexpr int kFileRead = 0;
constexpr int kFileWrite = 1;
constexpr int kFileAppend = 2;
constexpr int kFileUpdate = 3;

// Seek origins.
constexpr int kSeekCurrent = 0;
constexpr int kSeekStart = 1;
constexpr int kSeekEnd = 2;

// A file opened through the engine's path prefixes ("user:", "common:", "desktop:", "buffer:",
// "::" and asset paths). Every operation on a closed handle is harmless and answers a neutral value.
class TFile {
public:
    TFile();
    ~TFile();
    TFile(const TFile&) = delete;
    TFile& operator=(const TFile&) = delete;

    bool Open(const str& path, int mode = kFileRead);
    void Close();
    bool IsOpen() const { return m_data != nullptr; }

    void Seek(int32_t offset, int origin);
    uint32_t GetLength();
    // The position, -1 when closed.
    int32_t Tell();
    uint32_t Read(void* buffer, uint32_t n);
    uint32_t Write(const void* buffer, uint32_t n);
    // Writes the text's bytes without a terminator; returns the count.
    uint32_t WriteString(const str& text);
    void Unget();
    bool Eof();
    // The whole contents of an in-memory file ("buffer:"), else null.
    const uint8_t* GetBuffer();

private:
    std::unique_ptr<TFileData> m_data;
};

} // namespace TS50
