/*
 * Turns a stream of key and value assignments into timed states and CSV records. HandleScript is a
 * small state machine: m_scriptState tells which kind of block is open, and m_current points at
 * the block that the "add-" keys fill until an "end-" key closes it. Keys it declines can go to
 * UpdateState, which keeps the values and timers. Timers, elapsed blocks and play time all rest on
 * the count that Now keeps. SetFolder supplies the paths; until then records are dropped and no
 * stored time is read.
 */
#include "core/online/TMetricsRecorder.h"

#include "core/base/TTraceLog.h"
#include "core/online/TConstValue.h"
#include "core/online/TElapsedTimeValue.h"
#include "core/online/TStatusValue.h"
#include "core/system/Settings.h"
#include "core/system/TTimeSource.h"
#include "core/system/XmlText.h"

#include <tinyxml.h>

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <string_view>

namespace TS50 {

namespace {

constexpr std::string_view kElapsedTime = "elapsed-time";
constexpr std::string_view kBeginElapsed = "begin-elapsed";

bool BeginsWith(const str& text, std::string_view prefix) {
    return std::string_view(text.CStr()).starts_with(prefix);
}

// The timer an "elapsed-time" key names: the key from its fourteenth character on (the
// thirteenth separates).
str TimerOfElapsedKey(const str& key) {
    const std::string_view text = key.CStr();
    return text.size() > kElapsedTime.size() + 1
               ? str(std::string(text.substr(kElapsedTime.size() + 1)).c_str())
               : str();
}

// A CSV field: quotation marks doubled; quoted unless it starts with a digit and holds nothing a
// reader would split on (a comma, a quotation mark, a line break).
std::string Field(const str& value) {
    // So 12 stays 12, while -5 becomes "-5" and an empty value becomes "", since neither starts
    // with a digit. A quotation mark inside the text is written twice, as CSV readers expect.
    const std::string_view text = value.CStr();
    std::string doubled;
    for (char c : text) {
        doubled += c;
        if (c == '"') doubled += '"';
    }
    const bool plain = !text.empty() && text[0] >= '0' && text[0] <= '9' &&
                       text.find_first_of(",\"\r\n") == std::string_view::npos;
    return plain ? doubled : "\"" + doubled + "\"";
}

} // namespace

int64_t TMetricsRecorder::TTimer::Value(uint64_t now) const {
    // With 500 ms banked, a start at 1000 and now at 1800, a running timer gives 1300. The test
    // for now > startedAt keeps the unsigned difference from wrapping.
    return static_cast<int64_t>(totalMs + (running && now > startedAt ? now - startedAt : 0));
}

// The first reading is taken here so that Now counts from 0 whatever the platform clock shows.
TMetricsRecorder::TMetricsRecorder(TBlockWriter writeBlock)
    : m_writeBlock(std::move(writeBlock)), m_lastReading(TTimeSource::Now()) {}

TMetricsRecorder::~TMetricsRecorder() {
    // Session blocks are not written here, so the owner has to call WriteSessions before it lets
    // the recorder go.
    WriteSpecs();
}

uint64_t TMetricsRecorder::Now() const {
    const uint32_t reading = TTimeSource::Now();
    // Unsigned subtraction carries over the wrap: reading 5 after 0xFFFFFFFB gives a step of 10.
    // For this to hold, Now must be called more often than every 0x80000000 ms, about 24.8 days.
    const uint32_t step = reading - m_lastReading;
    // A clock that stepped back (the difference wraps to a huge value) adds nothing.
    if (step < 0x80000000u) m_now += step;
    // Stored even after a step back, so that counting goes on from the new reading.
    m_lastReading = reading;
    return m_now;
}

// --- The script --------------------------------------------------------------------------

bool TMetricsRecorder::HandleScript(const str& key, const str& value) {
    switch (m_scriptState) {
    case kOutside:
        if (key == str("begin-status")) {
            m_pendingStatus = std::make_unique<TStatusBlock>(value);
            // m_current only borrows the block; its owner is m_pendingStatus here, and one of the
            // two maps for the other kinds.
            m_current = m_pendingStatus.get();
            m_scriptState = kInStatus;
            return true;
        }
        if (key == str("begin-session")) {
            auto& session = m_sessions[value];
            if (!session) session = std::make_unique<TStatusBlock>(value);
            m_current = session.get();
            m_scriptState = kInSession;
            return true;
        }
        // Matched by prefix because the minutes are part of the key.
        if (BeginsWith(key, kBeginElapsed)) return BeginElapsed(key, value);
        return false;
    case kSkipping:
        // The body of a skipped block is still consumed up to its end, or its "add-" keys would be
        // recorded as game states.
        if (BeginsWith(key, "end-")) m_scriptState = kOutside;
        return true;
    default:
        break;
    }
    // Inside a block.
    if (BeginsWith(key, "end-")) {
        // A status block alone is written at its end, and before the reset, as the writer gets a
        // reference to it. Session and elapsed blocks stay in their maps for WriteSessions and
        // FireElapsedBlocks.
        if (m_scriptState == kInStatus && m_pendingStatus) {
            if (m_writeBlock) m_writeBlock(*m_pendingStatus);
            m_pendingStatus.reset();
        }
        m_current = nullptr;
        m_scriptState = kOutside;
    } else if (m_current && key == str("add-state")) {
        m_current->Add(std::make_shared<TStatusValue>(value));
    } else if (m_current && key == str("add-timer")) {
        m_current->Add(std::make_shared<TElapsedTimeValue>(value));
    } else if (m_current && key == str("add-value")) {
        m_current->Add(std::make_shared<TConstValue>(value));
    }
    // Unknown keys inside a block are consumed too, and so is a second "begin-": blocks do not
    // nest.
    return true;
}

bool TMetricsRecorder::BeginElapsed(const str& key, const str& value) {
    const std::string_view text = key.CStr();
    // For "begin-elapsed(30)" the digits start at offset 14, after 13 characters of prefix and the
    // separator, and atoi stops at the bracket. A key without a number gives 0 and is refused
    // below.
    const int minutes =
        text.size() > kBeginElapsed.size() + 1 ? std::atoi(text.data() + kBeginElapsed.size() + 1) : 0;
    if (minutes <= 0) {
        WriteRecord("TTallylineHandlerError", {str("Incorrect time value in: ") + key});
        m_scriptState = kSkipping;
        return true;
    }
    // Compares whole minutes: a stored 1800000 ms skips a block for 30 minutes, while 1799999 ms
    // still defines it. The stored total comes from the time file, so the folder must be set
    // before the script for this test to count.
    if (m_storedTotal / 60000 >= static_cast<uint64_t>(minutes)) {
        // The mark was passed in an earlier run.
        m_scriptState = kSkipping;
        return true;
    }
    // Blocks are keyed by minutes alone: a second definition for the same number, while the first
    // still waits, adds to it and takes over its name.
    auto& block = m_elapsedBlocks[minutes];
    if (!block) block = std::make_unique<TStatusBlock>();
    block->SetName(value);
    m_current = block.get();
    m_scriptState = kInElapsed;
    return true;
}

// --- Files and states --------------------------------------------------------------------

void TMetricsRecorder::SetFolder(const str& folder) {
    m_folder = folder;
    // Both file names begin with "/", so the folder is joined as it is: "data" gives
    // "data/metrics.txt". A name set earlier by SetOutputFile is kept.
    m_outputPath = m_folder + m_fileName;
    m_timePath = m_folder + "/time.dat";
    // The platform starts collecting the machine's description there.
    SetSetting(Setting::kCollectSpecs, m_folder);
    // Needs m_timePath, so it follows the path's assignment above.
    ReadTimeFile();
    m_enabled = true;
}

void TMetricsRecorder::SetOutputFile(const str& name) {
    std::string text = name.CStr();
    // One leading "/" is dropped, so "/stats.txt" and "stats.txt" mean the same file; what is left
    // of "//x" still starts with "/" and is refused.
    const std::string_view rest = std::string_view(text).substr(text.starts_with("/") ? 1 : 0);
    bool safe = !rest.empty() && rest[0] != '/' && rest.find('\\') == std::string_view::npos;
    for (size_t start = 0; safe && start <= rest.size();) {
        const size_t end = std::min(rest.find('/', start), rest.size());
        // Only a whole path part equal to ".." is refused: "a/../b" fails, "a..b" passes.
        if (rest.substr(start, end - start) == "..") safe = false;
        start = end + 1;
    }
    if (!safe) {
        TraceLog(
            str::Printf("Usage metrics: refusing the output file \"%s\", which would leave the data folder.",
                        name.CStr()));
        return;
    }
    m_fileName = str(("/" + std::string(rest)).c_str());
    // Without a folder there is no file yet: the name alone would be a path from the root.
    if (!m_folder.IsEmpty()) m_outputPath = m_folder + m_fileName;
    // Does nothing while no folder is set, as the time path is still empty.
    ReadTimeFile();
    m_enabled = true;
}

void TMetricsRecorder::UpdateState(const str& key, const str& value) {
    const uint64_t now = Now();
    if (BeginsWith(key, kElapsedTime)) {
        // Milliseconds, stopped; a negative count is taken as none.
        TTimer& timer = m_timers[TimerOfElapsedKey(key)];
        const long long ms = std::atoll(value.CStr());
        timer = TTimer{static_cast<uint64_t>(ms > 0 ? ms : 0), false, 0};
    } else {
        TTimer& timer = m_timers[key];
        // "0" banks the time and stops, "restart" begins again from zero, and any other value
        // starts a stopped timer but leaves a running one alone. Values "1" at 1000, "2" at 1500
        // and "0" at 3000 bank 2000 ms, and a later start adds to that.
        if (value == str("0")) {
            if (timer.running) timer = TTimer{static_cast<uint64_t>(timer.Value(now)), false, 0};
        } else if (BeginsWith(value, "restart")) {
            timer = TTimer{0, true, now};
        } else if (!timer.running) {
            timer.running = true;
            timer.startedAt = now;
        }
    }
    // An "elapsed-time" key is stored here under its full text, while its timer goes by the
    // shorter name.
    m_status[key] = value;
}

str TMetricsRecorder::GetStatus(const str& key) const {
    const auto found = m_status.find(key);
    return found == m_status.end() ? str() : found->second;
}

int64_t TMetricsRecorder::GetTimerMs(const str& name) const {
    const auto found = m_timers.find(name);
    return found == m_timers.end() ? 0 : found->second.Value(Now());
}

void TMetricsRecorder::FireElapsedBlocks() {
    // Every look at the table reads the clock, so that its wrap-arounds are all counted.
    Now();
    while (m_enabled && !m_elapsedBlocks.empty()) {
        auto first = m_elapsedBlocks.begin();
        // The map is sorted by minutes, so when the first block is not due, none is.
        if (GetElapsedMs() / 60000 < static_cast<uint64_t>(first->first)) return;
        // A block being defined is not written before its end.
        if (first->second.get() == m_current) return;
        // Taken out of the map before the writer runs, so a writer that comes back into this
        // method cannot write the block twice.
        std::unique_ptr<TStatusBlock> block = std::move(first->second);
        m_elapsedBlocks.erase(first);
        if (m_writeBlock) m_writeBlock(*block);
    }
}

void TMetricsRecorder::WriteSessions() {
    // The blocks stay in the map, so a second call would write them again.
    for (const auto& [name, block] : m_sessions)
        if (m_writeBlock) m_writeBlock(*block);
}

// --- Records -----------------------------------------------------------------------------

str TMetricsRecorder::Stamp() const {
    const std::time_t now = std::time(nullptr);
    std::tm local{};
    localtime_r(&now, &local);
    // Yields three fields: date, time and whole seconds of play, with 90500 ms shown as 90.
    return str::Printf("%02d.%02d.%04d,%02d:%02d:%02d,%lld", local.tm_mday, local.tm_mon + 1,
                       local.tm_year + 1900, local.tm_hour, local.tm_min, local.tm_sec,
                       static_cast<long long>(GetElapsedMs() / 1000));
}

str TMetricsRecorder::FormatRecord(const str& name, const str& stamp, const std::vector<str>& values) {
    // The name stands as it is, unless it would split the record.
    const std::string_view plainName = name.CStr();
    std::string line =
        plainName.find_first_of(",\"\r\n") == std::string_view::npos ? std::string(plainName) : Field(name);
    // The stamp goes in unquoted because its commas separate fields. Name Level with values 12 and
    // easy gives Level, the three stamp fields, 12 and "easy".
    line += std::string(",") + stamp.CStr();
    for (const str& value : values)
        line += "," + Field(value);
    line += "\r\n";
    return str(line.c_str());
}

void TMetricsRecorder::WriteRecord(const str& name, const std::vector<str>& values) const {
    if (m_outputPath.IsEmpty()) return;
    // Binary append keeps the CR LF as written and the records of earlier runs in place.
    std::FILE* file = std::fopen(m_outputPath.CStr(), "ab");
    if (!file) return;
    const str line = FormatRecord(name, Stamp(), values);
    std::fwrite(line.CStr(), 1, std::string_view(line.CStr()).size(), file);
    std::fclose(file);
}

void TMetricsRecorder::WriteSpecs() const {
    SetSetting(Setting::kGetSpecs, m_folder);
    const str specs = GetSetting(Setting::kSpecs);
    if (specs.IsEmpty()) return;
    TiXmlDocument document;
    const std::string_view text = specs.CStr();
    if (!ParseXmlText(document, text.data(), text.size(), "setting specs") || !document.RootElement()) return;
    std::vector<str> names, texts;
    for (const TiXmlElement* child = document.RootElement()->FirstChildElement(); child;
         child = child->NextSiblingElement()) {
        names.emplace_back(child->Value());
        // An element without text still adds an empty entry, so each column of the second record
        // lines up with its name in the first.
        texts.emplace_back(child->GetText() ? child->GetText() : "");
    }
    WriteRecord("ComputerSpecFields", names);
    WriteRecord("ComputerSpecs", texts);
}

// --- The time file -----------------------------------------------------------------------

std::vector<uint8_t> TMetricsRecorder::EncodeTime(uint64_t totalMs) {
    const size_t size = totalMs > 0xFFFFFFFFull ? 8 : 4;
    std::vector<uint8_t> bytes(size);
    // Lowest byte first: 100000 is 0x000186A0 and becomes A0 86 01 00.
    for (size_t i = 0; i < size; ++i)
        bytes[i] = static_cast<uint8_t>(totalMs >> (8 * i));
    return bytes;
}

bool TMetricsRecorder::DecodeTime(const uint8_t* bytes, size_t size, uint64_t& totalMs) {
    if (size < 4) return false;
    // With 5 to 7 bytes only the first four count, as EncodeTime writes either 4 or 8.
    const size_t used = size >= 8 ? 8 : 4;
    uint64_t value = 0;
    for (size_t i = 0; i < used; ++i)
        value |= static_cast<uint64_t>(bytes[i]) << (8 * i);
    totalMs = value;
    return true;
}

void TMetricsRecorder::ReadTimeFile() {
    if (m_timePath.IsEmpty()) return;
    std::FILE* file = std::fopen(m_timePath.CStr(), "rb");
    if (!file) return;
    uint8_t bytes[8];
    const size_t size = std::fread(bytes, 1, sizeof bytes, file);
    std::fclose(file);
    uint64_t total = 0;
    // A missing or too short file leaves the total as it was.
    if (DecodeTime(bytes, size, total)) m_storedTotal = total;
}

void TMetricsRecorder::WriteTimeFile() const {
    if (m_timePath.IsEmpty()) return;
    std::FILE* file = std::fopen(m_timePath.CStr(), "wb");
    if (!file) return;
    // The file is rewritten whole, so it must carry the earlier runs too: 60 minutes stored and 10
    // played write 4200000.
    const std::vector<uint8_t> bytes = EncodeTime(GetElapsedMs());
    std::fwrite(bytes.data(), 1, bytes.size(), file);
    std::fclose(file);
}

} // namespace TS50
