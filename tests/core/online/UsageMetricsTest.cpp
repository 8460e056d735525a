// Usage metrics: the metrics script written as game-state assignments, its records in the metrics
// file, the timers, the play time kept in the time file, and the computer id.
#include "core/online/ComputerId.h"
#include "core/online/TMetricsRecorder.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TTallylineHandler.h"
#include "core/system/TGameState.h"
#include "core/system/TTimeSource.h"
#include "platform/curl/TFakeHttpTransport.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

uint32_t gNow = 0;
uint32_t Now() {
    return gNow;
}

constexpr uint32_t kMinute = 60000;

// A table with the metrics handler and, after it, a handler that notes what reaches it.
class UsageMetricsTest : public ::testing::Test {
protected:
    void SetUp() override {
        TTimeSource::SetReader(&Now);
        gNow = 0;
        table = std::make_unique<TGameState>();
        auto handler = std::make_unique<TTallylineHandler>();
        metrics = handler.get();
        table->AddHandler(std::move(handler));
        table->AddHandler(std::make_unique<Later>(later));
    }
    void TearDown() override {
        table.reset();
        TTimeSource::SetReader(nullptr);
    }

    struct Later : TGameStateHandler {
        explicit Later(std::vector<std::string>& seen) : seen(seen) {}
        bool OnStateSet(const str& key, const str& value) override {
            seen.push_back(std::string(key.CStr()) + "=" + value.CStr());
            return false;
        }
        std::vector<std::string>& seen;
    };

    void Open() { table->SetState("userdatadir", folder.Path().c_str()); }
    void Set(const char* key, const char* value) { table->SetState(key, value); }
    // The metrics file with every record's date and time as "<when>".
    std::string Records() const {
        static const std::regex stamp(R"(,\d\d\.\d\d\.\d{4},\d\d:\d\d:\d\d,)");
        return std::regex_replace(support::TTestFolder::ReadText(folder / "metrics.txt"), stamp, ",<when>,");
    }
    void WriteTimeFile(const std::vector<uint8_t>& bytes) {
        std::ofstream(folder / "time.dat", std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

    support::TTestFolder folder{"metrics"};
    support::TTraceLogCapture log{folder / "log"};
    std::unique_ptr<TGameState> table;
    TTallylineHandler* metrics = nullptr;
    std::vector<std::string> later;
};

TEST(MetricsRecords, ValuesAreWrittenAsOneCsvLineEach) {
    const struct {
        const char* value;
        const char* field;
    } cases[] = {
        {"5", "5"},
        {"a,b", "\"a,b\""},
        {"", "\"\""},
        {"say \"hi\"", "\"say \"\"hi\"\"\""},
        {"1.2.3", "1.2.3"},
        {"12,5", "\"12,5\""},
        // A value that starts with a digit but would break the line or the field is quoted too.
        {"3\"x", "\"3\"\"x\""},
        {"4\r\nrow", "\"4\r\nrow\""},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(TMetricsRecorder::FormatRecord("S", "stamp", {c.value}).CStr(),
                     (std::string("S,stamp,") + c.field + "\r\n").c_str())
            << c.value;
    // A block's name stands as it is unless it would split the record too.
    EXPECT_STREQ(TMetricsRecorder::FormatRecord("Level 3", "stamp", {}).CStr(), "Level 3,stamp\r\n");
    EXPECT_STREQ(TMetricsRecorder::FormatRecord("a,\"b\"\r", "stamp", {}).CStr(),
                 "\"a,\"\"b\"\"\r\",stamp\r\n");
}

TEST_F(UsageMetricsTest, AStatusBlockIsWrittenAtOnceAndItsScriptReachesNoOtherHandler) {
    Open();
    gNow = 61500;
    for (const auto& [key, value] : std::vector<std::pair<const char*, const char*>>{{"begin-status", "S"},
                                                                                     {"add-value", "5"},
                                                                                     {"add-value", "a,b"},
                                                                                     {"add-value", ""},
                                                                                     {"add-state", "score"},
                                                                                     {"add-timer", "T"},
                                                                                     {"stray", "x"},
                                                                                     {"end-status", ""}})
        Set(key, value);
    // Play time 61 s; the state and the timer unknown yet.
    EXPECT_EQ(Records(), "S,<when>,61,5,\"a,b\",\"\",\"\",0\r\n");
    EXPECT_EQ(later, (std::vector<std::string>{"userdatadir=" + folder.Path().string()}));
}

TEST_F(UsageMetricsTest, SessionsAreWrittenAtShutdownOnceEachWithEveryDefinitionsValues) {
    Open();
    Set("begin-session", "Run");
    Set("add-state", "level");
    Set("end-session", "Run");
    Set("begin-session", "Run");
    Set("add-value", "v2");
    Set("end-session", "Run");
    Set("level", "7");
    EXPECT_EQ(Records(), "");
    table.reset();
    // Then the machine's description: nothing to describe without a platform.
    EXPECT_EQ(Records(), "Run,<when>,0,7,\"v2\"\r\n");
}

TEST_F(UsageMetricsTest, ElapsedBlocksFireOnceTheirMinuteIsReachedAcrossRuns) {
    WriteTimeFile(TMetricsRecorder::EncodeTime(20 * kMinute));
    Open();
    // Passed in an earlier run: skipped up to its "end-" key.
    Set("begin-elapsed(15)", "P15");
    Set("add-value", "never");
    Set("end-elapsed(15)", "P15");
    Set("begin-elapsed(30)", "P30");
    Set("add-state", "coins");
    Set("end-elapsed(30)", "P30");
    // Neither a number nor zero: an error record, and the block's lines are ignored.
    Set("begin-elapsedX", "Bad");
    Set("add-value", "ignored");
    Set("end-elapsedX", "Bad");
    Set("coins", "12");
    gNow = 10 * kMinute - 1;
    EXPECT_FALSE(table->QueryRestartMode());
    EXPECT_EQ(Records(),
              "TTallylineHandlerError,<when>,1200,\"Incorrect time value in: begin-elapsedX\"\r\n");
    // Any question of the table writes what falls due.
    gNow = 10 * kMinute;
    table->GetState("anything");
    EXPECT_EQ(Records(), "TTallylineHandlerError,<when>,1200,\"Incorrect time value in: begin-elapsedX\"\r\n"
                         "P30,<when>,1800,12\r\n");
    EXPECT_EQ(later, (std::vector<std::string>{"userdatadir=" + folder.Path().string(), "coins=12"}));
    table.reset();
    // The time file holds the play time of both runs.
    uint64_t total = 0;
    const std::string bytes = support::TTestFolder::ReadText(folder / "time.dat");
    ASSERT_TRUE(
        TMetricsRecorder::DecodeTime(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), total));
    EXPECT_EQ(bytes.size(), 4u);
    EXPECT_EQ(total, 30u * kMinute);
}

TEST_F(UsageMetricsTest, AnElapsedBlockDueWhileItIsDefinedIsWrittenWholeAfterItsEnd) {
    WriteTimeFile(TMetricsRecorder::EncodeTime(14 * kMinute));
    Open();
    gNow = 2 * kMinute;
    Set("begin-elapsed(15)", "P15");
    Set("add-value", "a");
    Set("add-value", "b");
    Set("end-elapsed(15)", "P15");
    EXPECT_EQ(Records(), "");
    Set("next", "1");
    EXPECT_EQ(Records(), "P15,<when>,960,\"a\",\"b\"\r\n");
}

TEST_F(UsageMetricsTest, TimersCountWhileRunningFromAClockNearZeroAndAcrossItsWrap) {
    Open();
    // The clock starts at 0: a timer started now is still a running timer.
    Set("T", "1");
    gNow = 2000;
    EXPECT_EQ(table->GetState("elapsed-time:T"), str("        2000"));
    Set("T", "0");
    gNow = 9000;
    EXPECT_EQ(table->GetState("elapsed-time:T"), str("        2000"));
    Set("T", "restart now");
    gNow = 9500;
    EXPECT_EQ(table->GetState("elapsed-time:T"), str("         500"));
    // Set outright, stopped; a negative count is none.
    Set("elapsed-time:T", "70000");
    EXPECT_EQ(table->GetState("elapsed-time:T"), str("       70000"));
    Set("elapsed-time:U", "-5");
    EXPECT_EQ(table->GetState("elapsed-time:U"), str("           0"));
    EXPECT_EQ(table->GetState("elapsed-time:none"), str("           0"));

    // The 32-bit game time wraps after 49.7 days; a timer running across it keeps counting.
    gNow = 0xFFFFF000u;
    table->GetState("tick");
    Set("W", "1");
    gNow = 0x00001000u;
    EXPECT_EQ(table->GetState("elapsed-time:W"), str("        8192"));

    // A year and more of play, looked at now and then: neither the timer nor the play time wraps.
    for (int step = 0; step < 32; ++step) {
        gNow += 1u << 30;
        table->GetState("tick");
    }
    EXPECT_EQ(table->GetState("elapsed-time:W"), str(" 34359746560"));
    // (The leap from 9.5 s to the clock's end, longer than half its range in one step, reads as a
    // clock that went back, and counts nothing.)
    EXPECT_EQ(metrics->GetRecorder().GetElapsedMs(), 9500 + 0x2000 + (32ull << 30));
}

TEST_F(UsageMetricsTest, TheOutputFileCannotLeaveTheDataFolder) {
    const struct {
        const char* name;
        bool taken;
    } cases[] = {
        {"other.txt", true},
        {"/other.txt", true},
        {"sub/other.txt", true},
        {"../escape.txt", false},
        {"/../escape.txt", false},
        {"sub/../../escape.txt", false},
        {"//etc/escape.txt", false},
        {"..\\escape.txt", false},
        {"", false},
        {"/", false},
    };
    // Before any folder is known, a name leads nowhere (never to the file system's root).
    Set("outputfile", "early.txt");
    Set("begin-status", "E");
    Set("end-status", "");
    EXPECT_FALSE(fs::exists("/early.txt"));
    Open();
    EXPECT_STREQ(metrics->GetRecorder().GetOutputPath().CStr(),
                 (folder.Path().string() + "/early.txt").c_str());
    for (const auto& c : cases) {
        Set("outputfile", "/metrics.txt");
        Set("outputfile", c.name);
        const std::string expected =
            folder.Path().string() +
            (c.taken ? (c.name[0] == '/' ? "" : "/") + std::string(c.name) : std::string("/metrics.txt"));
        EXPECT_STREQ(metrics->GetRecorder().GetOutputPath().CStr(), expected.c_str()) << c.name;
    }
    EXPECT_EQ(log.Count("refusing the output file"), 7u) << log.Text();
}

TEST(MetricsTimeFile, AYearOfPlayIsKeptWhole) {
    const uint64_t year = 365ull * 24 * 3600 * 1000;
    const struct {
        uint64_t total;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {0, {0, 0, 0, 0}},
        {0x12345678, {0x78, 0x56, 0x34, 0x12}},
        {0xFFFFFFFFull, {0xFF, 0xFF, 0xFF, 0xFF}},
        {year, {0x00, 0x2C, 0xB1, 0x57, 0x07, 0x00, 0x00, 0x00}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TMetricsRecorder::EncodeTime(c.total), c.bytes) << c.total;
        uint64_t back = 1;
        EXPECT_TRUE(TMetricsRecorder::DecodeTime(c.bytes.data(), c.bytes.size(), back));
        EXPECT_EQ(back, c.total);
    }
    const uint8_t shortFile[] = {1, 2, 3};
    uint64_t untouched = 7;
    EXPECT_FALSE(TMetricsRecorder::DecodeTime(shortFile, sizeof shortFile, untouched));
    EXPECT_EQ(untouched, 7u);
}

TEST(ComputerId, SixteenCharactersFromTheAdaptersAddress) {
    const struct {
        uint8_t bytes[8];
        const char* id;
    } cases[] = {
        {{0, 0, 0, 0, 0, 0, 0, 0}, "@B@C@D@E@F@G@H@I"},
        // Bytes 6 and 7 never count: they become bytes 3 and 4.
        {{0, 0, 0, 0, 0, 0, 0xAB, 0xCD}, "@B@C@D@E@F@G@H@I"},
        {{0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}, "ZBQDWDQHSFBJQKMK"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(ComputerIdFromBytes(c.bytes).CStr(), c.id);
}

TEST(ComputerId, OnlyTheFirstAdapterCountsAndWithoutOneEachRunDiffers) {
    TFakeHttpTransport http;
    TOnlineLink online(http, nullptr);
    online.SetAdapterReader([](uint8_t(&address)[8]) {
        const uint8_t first[8] = {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0};
        std::copy(first, first + 8, address);
        return true;
    });
    EXPECT_STREQ(online.MakeComputerId().CStr(), "ZBQDWDQHSFBJQKMK");
    online.SetAdapterReader([](uint8_t(&)[8]) { return false; });
    const str first = online.MakeComputerId();
    EXPECT_EQ(std::string(first.CStr()).size(), 16u);
    EXPECT_FALSE(online.MakeComputerId() == first);
}

} // namespace
} // namespace TS50
