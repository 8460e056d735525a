/*
 * Directs the engine's trace log into a test's folder for the object's lifetime and reads the file
 * back on request. The log folder is a global setting, so captures should not overlap: the first
 * to end resets it for both.
 */
#include "tests/support/TTraceLogCapture.h"

#include "core/base/TTraceLog.h"
#include "tests/support/TTestFolder.h"

#include <system_error>

namespace TS50::support {

TTraceLogCapture::TTraceLogCapture(const std::filesystem::path& folder) : m_folder(folder) {
    SetLogFolder(m_folder.c_str());
}

TTraceLogCapture::~TTraceLogCapture() {
    SetLogFolder(nullptr);
}

std::filesystem::path TTraceLogCapture::FilePath() const {
    return m_folder / TTraceLog::kFileName;
}

std::string TTraceLogCapture::Text() const {
    return TTestFolder::ReadText(FilePath());
}

size_t TTraceLogCapture::Size() const {
    std::error_code error;
    const auto size = std::filesystem::file_size(FilePath(), error);
    return error ? 0 : size_t(size);
}

size_t TTraceLogCapture::CountIn(const std::string& text, const std::string& part) {
    size_t count = 0;
    // The search resumes one character after each hit, so overlapping matches count: "aa" occurs
    // twice in "aaa".
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++count;
    return count;
}

} // namespace TS50::support
