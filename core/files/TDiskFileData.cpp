/*
 * Implements the file operations on a stdio stream, where a null stream means closed. Read
 * remembers the last byte it delivered so that Unget can hand it back to the stream; Seek and
 * Close forget it.
 */
#include "core/files/TDiskFileData.h"

#include <filesystem>

namespace TS50 {

TDiskFileData::~TDiskFileData() {
    Close();
}

bool TDiskFileData::Open(const str& path, int mode) {
    Close();
    // Indexed by the open mode, so the order must match kFileRead, kFileWrite, kFileAppend and
    // kFileUpdate.
    static const char* const kModes[] = {"rb", "wb", "ab", "rb+"};
    if (mode < 0 || mode > 3) mode = 0;
    std::error_code error;
    // Some platforms let fopen open a folder for reading and fail only at the first read, so
    // folders are refused beforehand.
    if (std::filesystem::is_directory(path.CStr(), error)) return false;
    m_stream = std::fopen(path.CStr(), kModes[mode]);
    return m_stream != nullptr;
}

void TDiskFileData::Close() {
    if (m_stream) std::fclose(m_stream);
    m_stream = nullptr;
    m_lastByte = -1;
}

void TDiskFileData::Unget() {
    if (!m_stream || m_lastByte < 0) return;
    std::ungetc(m_lastByte, m_stream);
    m_lastByte = -1;
}

void TDiskFileData::Seek(int32_t offset, int origin) {
    if (!m_stream) return;
    // Indexed by kSeekCurrent, kSeekStart and kSeekEnd, whose order differs from that of the stdio
    // constants.
    static const int kOrigins[] = {SEEK_CUR, SEEK_SET, SEEK_END};
    if (origin < 0 || origin > 2) return;
    std::fseek(m_stream, offset, kOrigins[origin]);
    m_lastByte = -1; // a pushed-back byte would no longer be the one before the position
}

// Measures by seeking to the end and back. The position is restored, but a successful seek also
// clears the stream's end-of-file flag, so Eof can turn false after this call.
uint32_t TDiskFileData::Length() {
    if (!m_stream) return 0;
    long position = std::ftell(m_stream);
    std::fseek(m_stream, 0, SEEK_END);
    long end = std::ftell(m_stream);
    std::fseek(m_stream, position, SEEK_SET);
    return end < 0 ? 0 : uint32_t(end);
}

int32_t TDiskFileData::Tell() {
    return m_stream ? int32_t(std::ftell(m_stream)) : 0;
}

uint32_t TDiskFileData::Read(void* buffer, uint32_t n) {
    if (!m_stream || n == 0) return 0;
    size_t got = std::fread(buffer, 1, n, m_stream);
    if (got > 0) m_lastByte = static_cast<unsigned char*>(buffer)[got - 1];
    return uint32_t(got);
}

uint32_t TDiskFileData::Write(const void* buffer, uint32_t n) {
    if (!m_stream || n == 0) return 0;
    return uint32_t(std::fwrite(buffer, 1, n, m_stream));
}

bool TDiskFileData::Eof() {
    // The flag is set only when a read runs past the end: after reading exactly 10 bytes of a
    // 10-byte file this is still false, and the next read turns it true.
    return !m_stream || std::feof(m_stream) != 0;
}

} // namespace TS50
