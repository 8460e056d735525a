#pragma once

#include "core/base/str.h"
#include "core/online/TStatusBlock.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

namespace TS50 {

// The usage-metrics recorder: it keeps the latest value of every game state, a named timer per
// state, the play time of all runs (the time file "time.dat"), and the blocks a small script of
// game-state assignments defines:
//
//   "begin-status" = name ... "end-..."            written at once
//   "begin-session" = name ... "end-..."           written at shutdown (a second definition of the
//                                                  same name adds to it)
//   "begin-elapsed(N)" = name ... "end-..."        written once the play time of all runs reaches
//                                                  N minutes (skipped when an earlier run did)
//
// and inside a block "add-state" = state, "add-timer" = timer, "add-value" = text. Records are
// CSV lines appended to the metrics file ("/metrics.txt" in the folder "userdatadir" names):
// the block's name, the local date and time, the play time in seconds, then its values.
//
// Timers keep a running flag and the time they started, in a 64-bit millisecond count extended
// from the platform's wrapping 32-bit game time, so that neither a clock that starts near 0 nor a
// year of play breaks them. Main thread only.
class TMetricsRecorder {
public:
    // Script states.
    static constexpr int kOutside = 0;
    static constexpr int kInSession = 1;
    static constexpr int kInStatus = 2;
    static constexpr int kInElapsed = 3;
    static constexpr int kSkipping = 4;

    // Writes one block's record (the handler's WriteBlock).
    using TBlockWriter = std::function<void(const TStatusBlock& block)>;

    explicit TMetricsRecorder(TBlockWriter writeBlock);
    // Writes the specifications records.
    ~TMetricsRecorder();
    TMetricsRecorder(const TMetricsRecorder&) = delete;
    TMetricsRecorder& operator=(const TMetricsRecorder&) = delete;

    // The script: true when the assignment was part of it (consumed).
    bool HandleScript(const str& key, const str& value);
    // "userdatadir": the folder of the metrics and time files; reads the time file.
    void SetFolder(const str& folder);
    // "outputfile": the metrics file's name in the folder. A name that would leave the folder
    // ("..", a second leading "/", a backslash) is refused with a log line and changes nothing.
    void SetOutputFile(const str& name);
    // Every other assignment: the status map and the key's timer.
    void UpdateState(const str& key, const str& value);
    // Writes the elapsed blocks that are due, fewest minutes first.
    void FireElapsedBlocks();
    // Writes every session block, in name order.
    void WriteSessions();

    // Appends one record; dropped when the file cannot be opened.
    void WriteRecord(const str& name, const std::vector<str>& values) const;
    // Rewrites the time file with the play time of all runs.
    void WriteTimeFile() const;
    // The "ComputerSpecFields" and "ComputerSpecs" records from the machine's description.
    void WriteSpecs() const;

    str GetStatus(const str& key) const;
    // A timer's milliseconds, counted up to now while it runs; 0 for an unknown timer.
    int64_t GetTimerMs(const str& name) const;
    // The game time, extended to 64 bits, in ms since the recorder was made.
    uint64_t Now() const;
    // The play time of all runs: this run's game time plus the stored total.
    uint64_t GetElapsedMs() const { return Now() + m_storedTotal; }
    uint64_t GetStoredTotalMs() const { return m_storedTotal; }
    bool IsEnabled() const { return m_enabled; }
    int GetScriptState() const { return m_scriptState; }
    const str& GetOutputPath() const { return m_outputPath; }
    const str& GetTimePath() const { return m_timePath; }

    // The CSV line of a record, without the date and time: name, stamp, values, CR LF.
    static str FormatRecord(const str& name, const str& stamp, const std::vector<str>& values);
    // The time file's bytes for a total (4 little-endian bytes while it fits, else 8) and back
    // (false when there are fewer than 4 bytes).
    static std::vector<uint8_t> EncodeTime(uint64_t totalMs);
    static bool DecodeTime(const uint8_t* bytes, size_t size, uint64_t& totalMs);

private:
    struct TTimer {
        uint64_t totalMs = 0;
        bool running = false;
        uint64_t startedAt = 0;
        int64_t Value(uint64_t now) const;
    };

    void ReadTimeFile();
    bool BeginElapsed(const str& key, const str& value);
    str Stamp() const;

    TBlockWriter m_writeBlock;
    std::map<str, str> m_status;
    std::map<str, TTimer> m_timers;
    // The 32-bit game time extended to 64 bits: the last reading and the count so far.
    mutable uint32_t m_lastReading = 0;
    mutable uint64_t m_now = 0;
    uint64_t m_storedTotal = 0;
    str m_folder;
    str m_fileName = "/metrics.txt";
    str m_outputPath;
    str m_timePath;
    int m_scriptState = kOutside;
    bool m_enabled = false;
    TStatusBlock* m_current = nullptr;
    std::map<str, std::unique_ptr<TStatusBlock>> m_sessions;
    std::map<int, std::unique_ptr<TStatusBlock>> m_elapsedBlocks;
    // A status block being defined; written and dropped at its end.
    std::unique_ptr<TStatusBlock> m_pendingStatus;
};

} // namespace TS50
