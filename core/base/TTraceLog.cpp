/*
 * Writes time-stamped lines to a log file that wraps at a size limit. TraceLog first asks the
 * calling thread's innermost TTraceLogLimit, then hands the line to the single TTraceLog, whose
 * mutex guards path, position and memory limit. That mutex is not recursive, so code holding it
 * must not call TraceLog. Calling Write directly bypasses the line limits.
 */
#include "core/base/TTraceLog.h"

#include <cstdio>
#include <ctime>
#include <filesystem>
#include <system_error>

namespace TS50 {

namespace {

const char* const kMemoryMaxPrefix = "__MEMORYMAX__";

// The local time as the C library's ctime text, without its final newline.
str LocalTimeText() {
    const std::time_t now = std::time(nullptr);
    const std::tm* local = std::localtime(&now); // called under the log's mutex
    if (!local) return str("?");
    char text[64];
    const size_t n = std::strftime(text, sizeof text, "%a %b %e %H:%M:%S %Y", local);
    return str(text, static_cast<int>(n));
}

struct TDeviceErrorName {
    unsigned code;
    const char* text;
};

// The graphics device's result codes (the values the engine has always quoted).
const TDeviceErrorName kDeviceErrors[] = {
    {0x00000000u, "OK: No error occurred."},
    {0x88760868u, "DEVICE_LOST: The device has been lost but cannot be reset at this time."},
    {0x88760869u, "DEVICE_NOT_RESET: The device has been lost but can be reset at this time."},
    {0x8876086Au, "NOT_AVAILABLE: The requested format or feature is not available."},
    {0x8876086Cu, "INVALID_CALL: The method call is invalid."},
    {0x8876086Du, "WAS_STILL_DRAWING: The previous operation on the surface has not finished."},
    {0x8876017Cu, "OUT_OF_VIDEO_MEMORY: Not enough video memory."},
    {0x88760827u, "DRIVER_INTERNAL_ERROR: Internal driver error."},
    {0x88760818u, "WRONG_TEXTURE_FORMAT: The pixel format of the texture is not valid."},
    {0x8007000Eu, "OUT_OF_MEMORY: Not enough memory."},
    {0x80070057u, "INVALID_ARG: An invalid parameter was passed."},
    {0x80004005u, "FAIL: Unspecified failure."},
    {0x80004001u, "NOT_IMPLEMENTED: Not implemented."},
    {0x88780032u, "INVALID_CALL: This function is not valid for the current state of this object."},
    {0x88780064u, "BAD_FORMAT: The specified wave format is not supported."},
    {0x88780078u, "NO_DRIVER: No sound driver is available for use."},
    {0x88780096u, "BUFFER_LOST: The buffer memory has been lost and must be restored."},
};

} // namespace

TTraceLog& TTraceLog::GetInstance() {
    // Never destroyed: threads may still log while the process exits.
    static TTraceLog* instance = new TTraceLog;
    return *instance;
}

void TTraceLog::SetFolder(const char* folder) {
    std::lock_guard<std::mutex> lock(m_mutex);
    const str text(folder);
    // A memory setting returns before the path is touched, so logging goes on as before. Without
    // the "=" after the prefix the limit becomes 0.
    if (folder && text.Find(kMemoryMaxPrefix, str::kAnchored, 0) == 0) {
        const int valueAt = text.Find(str(kMemoryMaxPrefix) + "=", str::kAnchored | str::kIndexAfterMatch, 0);
        m_memoryLimit = valueAt < 0 ? 0 : text.ToInt(valueAt);
        return;
    }
    if (!folder || !*folder) {
        // An empty folder would put the log at the file-system root: treat it as "off".
        m_path = str();
        return;
    }
    // File-system failures land in error and are ignored; a folder that could not be created shows
    // up only as failed opens in Write.
    std::error_code error;
    const std::filesystem::path dir(folder);
    if (!std::filesystem::exists(dir, error)) std::filesystem::create_directory(dir, error);
    m_path = text + "/" + kFileName;
    std::filesystem::remove(std::filesystem::path(m_path.CStr()), error);
    m_position = 0;
}

str TTraceLog::GetPath() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_path;
}

int TTraceLog::GetMemoryLimit() const {
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_memoryLimit;
}

void TTraceLog::Write(const str& text) {
    std::lock_guard<std::mutex> lock(m_mutex);
    if (m_path.IsEmpty()) return;
    const str line = LocalTimeText() + ": " + text + "\n";
    // "r+b" keeps the old content and lets the write start at m_position, which an append mode
    // would not; it fails when the file is missing, so "w+b" then creates it.
    std::FILE* file = std::fopen(m_path.CStr(), "r+b");
    if (!file) file = std::fopen(m_path.CStr(), "w+b");
    if (!file) return; // skipped silently; the next line tries again
    // Tested before the line is written, so a line starting at or below the limit is written whole
    // and may run past it. At position 102500 the next line goes back to 51200, behind the banner.
    // The first 51200 bytes thus survive every wrap, and older text after the new line stays until
    // overwritten.
    if (m_position > kWrapLimit) {
        std::fseek(file, kWrapRestart, SEEK_SET);
        std::fputs(kWrapBanner, file);
    } else {
        std::fseek(file, m_position, SEEK_SET);
    }
    std::fwrite(line.CStr(), 1, static_cast<size_t>(line.ByteLength()), file);
    const long position = std::ftell(file);
    // If ftell fails the old position stays, and the next line starts from there.
    if (position >= 0) m_position = position;
    std::fflush(file);
    std::fclose(file);
}

void SetLogFolder(const char* folder) {
    TTraceLog::GetInstance().SetFolder(folder);
}

str GetLogPath() {
    return TTraceLog::GetInstance().GetPath();
}

namespace {
// Head of this thread's chain of live limits, linked through m_outer.
thread_local TTraceLogLimit* tLimit = nullptr;
} // namespace

// Limits must end on the thread that made them, in reverse order of creation, or tLimit would
// point at the wrong one. Block-scoped objects give that order.
TTraceLogLimit::TTraceLogLimit(size_t lines, const str& what)
    : m_outer(tLimit), m_lines(lines), m_what(what) {
    tLimit = this;
}

TTraceLogLimit::~TTraceLogLimit() {
    // Restored before the summary is logged, so the summary is charged to the outer limit instead
    // of being swallowed by this used-up one.
    tLimit = m_outer;
    if (m_leftOut > 0)
        TraceLog(str::Printf("%s: %zu more lines were left out of the log", m_what.CStr(), m_leftOut));
}

// Only the innermost limit is charged; lines it admits do not reduce the outer one. With a limit
// of 2 and five lines, two pass and m_leftOut ends at 3.
bool TTraceLogLimit::Admit() {
    TTraceLogLimit* limit = tLimit;
    if (!limit) return true;
    if (limit->m_lines > 0) {
        --limit->m_lines;
        return true;
    }
    ++limit->m_leftOut;
    return false;
}

void TraceLog(const str& text) {
    // The limit is charged even while logging is off, because Write checks the path later.
    if (!TTraceLogLimit::Admit()) return;
    TTraceLog::GetInstance().Write(text);
}

str FormatDxError(unsigned code) {
    for (const TDeviceErrorName& entry : kDeviceErrors)
        if (entry.code == code) return str(entry.text);
    return str("UNKNOWN: Unrecognized error code.");
}

void TraceDxError(unsigned code, const char* file, int line) {
    TraceLog(str::Format("DX Error: %s (0x%x), File %s, Line %d", FormatDxError(code), code, file, line));
}

size_t GetTrackedMemory() {
    return 0;
}

size_t GetTrackedMemoryPeak() {
    return 0;
}

} // namespace TS50
