#pragma once

#include <cstddef>
#include <filesystem>
#include <string>

namespace TS50::support {

// Points the process's trace log at a folder for as long as the capture lives, and reads back what
// was written there. Logging is off again when the capture goes.
class TTraceLogCapture {
public:
    explicit TTraceLogCapture(const std::filesystem::path& folder);
    ~TTraceLogCapture();
    TTraceLogCapture(const TTraceLogCapture&) = delete;
    TTraceLogCapture& operator=(const TTraceLogCapture&) = delete;

    std::filesystem::path FilePath() const;
    // Everything logged so far (empty before the first line).
    std::string Text() const;
    size_t Size() const;
    // How often part stands in the log.
    size_t Count(const std::string& part) const { return CountIn(Text(), part); }

    // How often part stands in text, overlapping occurrences included.
    static size_t CountIn(const std::string& text, const std::string& part);

private:
    std::filesystem::path m_folder;
};

} // namespace TS50::support
