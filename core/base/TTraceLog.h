#pragma once

#include <cstddef>
#include <mutex>

#include "core/base/str.h"

namespace TS50 {

// The trace log: one text file, "logfile.txt" in the folder start-up gives it. Each line is the
// local time, ": " and the text. Past kWrapLimit bytes writing restarts at kWrapRestart behind a
// banner. Any thread may log; lines never interleave. Logging before a folder is set is a no-op.
class TTraceLog {
public:
    static constexpr long kWrapLimit = 102400;
    static constexpr long kWrapRestart = 51200;
    static constexpr const char* kWrapBanner =
        "\n\n\n\n ****************** LOG WRAP AROUND ******************\n\n\n\n";
    static constexpr const char* kFileName = "logfile.txt";

    // "__MEMORYMAX__=n" stores n in the memory-limit slot only. Any other text makes it the log
    // folder (created when missing, one level), deletes an old log file there and starts at
    // byte 0. Null turns logging off.
    void SetFolder(const char* folder);
    str GetPath() const;
    void Write(const str& text);
    int GetMemoryLimit() const;

    // The process-wide log behind the free functions below.
    static TTraceLog& GetInstance();

private:
    mutable std::mutex m_mutex;
    str m_path;
    long m_position = 0;
    int m_memoryLimit = 0;
};

// Bounds what one reader writes to the log about one file: while a limit lives on a thread, that
// thread writes at most `lines` lines; the lines past them are only counted, and when the limit ends
// one more line says how many: "<what>: <n> more lines were left out of the log". Limits nest; the
// innermost counts.
class TTraceLogLimit {
public:
    TTraceLogLimit(size_t lines, const str& what);
    ~TTraceLogLimit();
    TTraceLogLimit(const TTraceLogLimit&) = delete;
    TTraceLogLimit& operator=(const TTraceLogLimit&) = delete;

    size_t GetLeftOut() const { return m_leftOut; }
    // Whether a line of this thread may be written (counted when not); true without a limit.
    static bool Admit();

private:
    TTraceLogLimit* m_outer;
    size_t m_lines;
    size_t m_leftOut = 0;
    str m_what;
};

void SetLogFolder(const char* folder);
str GetLogPath();
// Appends one line; the text is written as it is, never used as a format.
void TraceLog(const str& text);

// "name: description" of a graphics device result code.
str FormatDxError(unsigned code);
// Logs "DX Error: %s (0x%x), File %s, Line %d" for a failed device call.
void TraceDxError(unsigned code, const char* file, int line);

// Tracked-memory counters shown by the debug overlay; nothing counts into them.
size_t GetTrackedMemory();
size_t GetTrackedMemoryPeak();

} // namespace TS50
