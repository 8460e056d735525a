// The high-score records and their cache file: the byte layout (enciphered text, checksum trailer),
// what a damaged or foreign file leaves (nothing), competition re-ranking when a player goes, and
// saves that a crash cannot tear (a child killed while it saves, again and again).
#include "core/files/FilePaths.h"
#include "core/online/THiscoreCache.h"
#include "core/online/THiscoreRecords.h"
#include "core/system/Settings.h"
#include "core/system/TCipher.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstring>
#include <fstream>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;
using support::TTestFolder;
using support::TTraceLogCapture;

constexpr const char* kKey = "c2NvcmVzS2V5";

TScoreEntry Entry(int rank, int score, const char* name, const char* guid = "", bool submitted = false) {
    TScoreEntry entry;
    entry.rank = rank;
    entry.score = score;
    entry.name = name;
    entry.guid = guid;
    entry.submitted = submitted;
    entry.anonymous = true; // as every entry read from the cache
    return entry;
}

// Records whose texts need escaping in XML.
THiscoreRecords Sample() {
    THiscoreRecords records;
    records.logins["Ada"] = {"Ada", "ada@shop", "pa\"ss&<word>'"};
    records.logins["Bo"] = {"Bo", "bo", ""};
    TScoreTable& table = records.tables["mode1"];
    table.name = "mode1";
    table.entries = {Entry(1, 900, "Ada", "g-1", true), Entry(2, 800, "Bo \"the <best>\"", "g-2")};
    table.entries[0].data = "level=3&stars=2";
    table.entries[0].version = "1.0.0.0";
    records.medals["Ada"] = {{"medal\"1", "game", "mode1", "data<&>", true},
                             {"medal2", "type", "mode2", "", false}};
    return records;
}

class HiscoreCacheTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.MountEngineFolders();
        SetSetting("encryptionkey", kKey);
    }
    fs::path CacheFile() const { return folder / "user" / "hiscore.dat"; }
    std::vector<uint8_t> FileBytes() const {
        const std::string text = TTestFolder::ReadText(CacheFile());
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    TTestFolder folder{"hiscorecache"};
    TTraceLogCapture log{folder.Path()};
    TCipher cipher{kKey};
};

TEST_F(HiscoreCacheTest, RecordsComeBackAsTheyWereSaved) {
    const THiscoreRecords records = Sample();
    ASSERT_TRUE(THiscoreCache::Save(THiscoreCache::kFileName, records, cipher));
    THiscoreRecords loaded;
    ASSERT_TRUE(THiscoreCache::Load(THiscoreCache::kFileName, cipher, loaded));
    EXPECT_EQ(loaded, records);
    EXPECT_EQ(log.Count("Checksum"), 0u);
}

// The file is the enciphered text with its NUL, then 8 bytes: the enciphered checksum, whose byte
// i % 4 is the XOR of every stored byte i before it.
TEST_F(HiscoreCacheTest, TheFileIsTheEncipheredTextAndItsChecksum) {
    ASSERT_TRUE(THiscoreCache::Save(THiscoreCache::kFileName, Sample(), cipher));
    const std::vector<uint8_t> bytes = FileBytes();
    ASSERT_GT(bytes.size(), 8u);
    const size_t body = bytes.size() - 8;
    EXPECT_EQ(body % 8, 0u);
    uint8_t sum[4] = {};
    for (size_t i = 0; i < body; ++i)
        sum[i % 4] ^= bytes[i];
    uint8_t trailer[8] = {};
    ASSERT_EQ(cipher.Decrypt(bytes.data() + body, 8, trailer, 8, false), 0);
    ASSERT_EQ(cipher.GetResultSize(), 4);
    EXPECT_EQ(std::memcmp(trailer, sum, 4), 0);

    std::vector<char> text(body);
    ASSERT_EQ(
        cipher.Decrypt(bytes.data(), static_cast<int>(body), text.data(), static_cast<int>(body), false), 0);
    const std::string plain(text.data(), static_cast<size_t>(cipher.GetResultSize()));
    EXPECT_EQ(plain.back(), '\0');
    EXPECT_EQ(plain.rfind("<?xml version=\"1.0\"?>\n<user player=\"Ada\" name=\"ada@shop\" pass=", 0), 0u);
    // Accounts, then tables, then medal lists; values escaped.
    const size_t user = plain.find("<user"), score = plain.find("<score name=\"mode1\""),
                 medals = plain.find("<medals user=\"Ada\"");
    EXPECT_LT(user, score);
    EXPECT_LT(score, medals);
    EXPECT_NE(plain.find("name='Bo &quot;the &lt;best&gt;&quot;'"), std::string::npos) << plain;
    EXPECT_NE(plain.find("<row rank=\"1\" score=\"900\" submit=\"1\" guid=\"g-1\" name=\"Ada\" "
                         "gameData=\"level=3&amp;stars=2\" version=\"1.0.0.0\" />"),
              std::string::npos)
        << plain;
}

TEST_F(HiscoreCacheTest, ADamagedOrForeignFileLeavesNothing) {
    ASSERT_TRUE(THiscoreCache::Save(THiscoreCache::kFileName, Sample(), cipher));
    const std::vector<uint8_t> good = FileBytes();
    std::vector<uint8_t> flipped = good;
    flipped[good.size() / 2] ^= 0x40;
    std::vector<uint8_t> truncated(good.begin(), good.end() - 1);
    std::vector<uint8_t> foreign =
        THiscoreCache::Encode(Sample(), *std::make_unique<TCipher>("b3RoZXJLZXk="));
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        bool logged;
    } cases[] = {
        {"empty", {}, false},
        {"eight bytes", std::vector<uint8_t>(good.begin(), good.begin() + 8), false},
        {"nine bytes", std::vector<uint8_t>(good.begin(), good.begin() + 9), true},
        {"a byte changed", flipped, true},
        {"a byte short", truncated, true},
        {"another key", foreign, true},
    };
    for (const Case& c : cases) {
        const size_t before = log.Count("HiScores: Checksum did not match! Ignoring saved score data.");
        THiscoreRecords loaded = Sample();
        THiscoreCache::Decode(c.bytes.data(), c.bytes.size(), cipher, loaded);
        EXPECT_TRUE(loaded.IsEmpty()) << c.what;
        EXPECT_EQ(log.Count("HiScores: Checksum did not match! Ignoring saved score data."),
                  before + (c.logged ? 1 : 0))
            << c.what;
    }
    THiscoreRecords none = Sample();
    fs::remove(CacheFile());
    EXPECT_TRUE(THiscoreCache::Load(THiscoreCache::kFileName, cipher, none));
    EXPECT_TRUE(none.IsEmpty());
}

TEST_F(HiscoreCacheTest, TheTextIsReadAsTheCacheWritesItAndLooselyBeyond) {
    const std::string text =
        "<?xml version=\"1.0\"?>\n"
        "<user player=\"Ada\" name=\"first\" pass=\"1\" />"
        "<user player=\"Ada\" name=\"second\" pass=\"2\" />"
        "<score name=\"empty\" />"
        "<score name=\"m\"><row rank=\"1\" score=\"7\" submit=\"2\" /><row name=\"x\" /></score>"
        "<medals user=\"\"><medal medalname=\"lost\" /></medals>"
        "<medals user=\"Ada\"><medal medalname=\"m1\" submit=\"3\" /><other /></medals>"
        "<unknown />";
    THiscoreRecords records;
    THiscoreCache::FromText(text.data(), text.size(), records);
    ASSERT_EQ(records.logins.size(), 1u);
    EXPECT_STREQ(records.logins["Ada"].account.CStr(), "second"); // the later one replaces
    ASSERT_EQ(records.tables.size(), 1u);                         // a table without rows is not kept
    const auto& rows = records.tables["m"].entries;
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_TRUE(rows[0].submitted); // "submit" 2 counts
    EXPECT_EQ(rows[0].score, 7);
    EXPECT_EQ(rows[1], Entry(0, 0, "x")); // missing attributes read as 0 and empty
    ASSERT_EQ(records.medals.size(), 1u);
    ASSERT_EQ(records.medals["Ada"].size(), 1u);
    EXPECT_TRUE(records.medals["Ada"][0].submitted);

    // A stray byte that is not UTF-8 stands as "?" and takes nothing after it along.
    const std::string stray =
        "<user player=\"A\xED\" name=\"acct\" pass=\"p\" /><user player=\"B\xC3\xA9\xF0\" />";
    THiscoreCache::FromText(stray.data(), stray.size(), records);
    ASSERT_EQ(records.logins.size(), 2u);
    EXPECT_EQ(records.logins["A?"], (TSavedLogin{"A?", "acct", "p"}));
    EXPECT_EQ(records.logins.count("B\xC3\xA9?"), 1u);
}

TEST(HiscoreRanksTest, RanksAreCompetitionRanks) {
    struct Case {
        std::vector<int> scores;
        std::vector<int> ranks;
    } cases[] = {
        {{}, {}},
        {{7}, {1}},
        {{100, 90, 90, 80}, {1, 2, 2, 4}},
        {{5, 5, 5}, {1, 1, 1}},
        {{3, 2, 2, 2, 1}, {1, 2, 2, 2, 5}},
    };
    for (const Case& c : cases) {
        std::vector<TScoreEntry> entries;
        for (int score : c.scores)
            entries.push_back(Entry(99, score, "p"));
        THiscoreRecords::Rerank(entries);
        std::vector<int> ranks;
        for (const TScoreEntry& entry : entries)
            ranks.push_back(entry.rank);
        EXPECT_EQ(ranks, c.ranks) << c.scores.size() << " scores";
    }
}

TEST(HiscoreRanksTest, RemovingAPlayerReRanksTheOthersAndKeepsTheTable) {
    struct Case {
        std::vector<std::pair<const char*, int>> rows; // name and score, best first
        std::vector<int> ranks;                        // of the rows left
    } cases[] = {
        {{{"X", 100}, {"a", 90}, {"b", 90}, {"c", 80}}, {1, 1, 3}},
        {{{"a", 100}, {"X", 90}, {"b", 90}, {"c", 80}}, {1, 2, 3}},
        {{{"a", 50}, {"b", 50}, {"X", 40}, {"c", 50}}, {1, 1, 1}},
        // The player has no row: the stored ranks stay as they are.
        {{{"a", 100}, {"b", 90}}, {10, 20}},
        {{{"X", 10}, {"X", 5}}, {}},
    };
    for (const Case& c : cases) {
        THiscoreRecords records;
        records.tables["m"].name = "m";
        int rank = 10;
        for (const auto& [name, score] : c.rows) {
            records.tables["m"].entries.push_back(Entry(rank, score, name));
            rank += 10;
        }
        records.medals["X"] = {{"m", "game", "m", "", false}};
        records.medals["a"] = {{"m", "game", "m", "", false}};
        records.RemovePlayer("X");
        std::vector<int> ranks;
        for (const TScoreEntry& entry : records.tables["m"].entries)
            ranks.push_back(entry.rank);
        EXPECT_EQ(ranks, c.ranks) << c.rows.size() << " rows, first " << c.rows[0].first;
        EXPECT_EQ(records.medals.count("X"), 0u);
        EXPECT_EQ(records.medals.count("a"), 1u);
        EXPECT_EQ(records.tables.count("m"), 1u); // the table stays, even when emptied
    }
}

TEST_F(HiscoreCacheTest, AnEmptiedTableIsSavedWithoutRowsAndNotReadBack) {
    THiscoreRecords records;
    records.tables["m"] = {"m", {Entry(1, 10, "X")}};
    records.logins["X"] = {"X", "x", "p"};
    records.RemovePlayer("X");
    const std::string text = THiscoreCache::ToText(records);
    EXPECT_NE(text.find("<score name=\"m\" />"), std::string::npos) << text;
    ASSERT_TRUE(THiscoreCache::Save(THiscoreCache::kFileName, records, cipher));
    THiscoreRecords loaded;
    THiscoreCache::Load(THiscoreCache::kFileName, cipher, loaded);
    EXPECT_TRUE(loaded.tables.empty());
    EXPECT_EQ(loaded.logins.size(), 1u); // the account stays
}

TEST_F(HiscoreCacheTest, TheFileIsTheOwnersAloneAndAFailedSaveKeepsTheLastOne) {
    std::ofstream(CacheFile()) << "old";
    fs::permissions(CacheFile(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read |
                                     fs::perms::others_read);
    ASSERT_TRUE(THiscoreCache::Save(THiscoreCache::kFileName, Sample(), cipher));
    struct stat info {};
    ASSERT_EQ(stat(CacheFile().c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    const std::vector<uint8_t> saved = FileBytes();

    // The temporary file cannot be made: the save fails and the last one stays.
    fs::create_directory(folder / "user" / "hiscore.dat.tmp");
    EXPECT_FALSE(THiscoreCache::Save(THiscoreCache::kFileName, THiscoreRecords(), cipher));
    EXPECT_EQ(FileBytes(), saved);
    fs::remove(folder / "user" / "hiscore.dat.tmp");
    // Nowhere to write at all.
    EXPECT_FALSE(THiscoreCache::Save("buffer:hiscore.dat", Sample(), cipher));
}

// A child saves the cache over and over, each save with one more round number in every row, and
// says so after each; it is killed at a different moment in each of 20 rounds. The file then always
// loads, whole, with the last save the child reported or the one it was making.
TEST_F(HiscoreCacheTest, AKilledSaveNeverTearsTheFile) {
    constexpr int kRows = 300;
    // The saves the file may hold: the last one a child reported finished, or one a child was
    // making when it was killed (which may have been completed before it could say so).
    std::vector<long> possible;
    int roundsWithASave = 0;
    for (int round = 0; round < 20; ++round) {
        const long first = (round + 1) * 1000000L;
        int pipeEnds[2];
        ASSERT_EQ(pipe(pipeEnds), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            close(pipeEnds[0]);
            THiscoreRecords records;
            records.tables["m"].name = "m";
            for (int row = 0; row < kRows; ++row)
                records.tables["m"].entries.push_back(
                    Entry(row + 1, 0, "player", str::Printf("g%d", row).CStr()));
            for (long save = first;; ++save) {
                for (TScoreEntry& entry : records.tables["m"].entries)
                    entry.data = str::Printf("%ld", save);
                if (!THiscoreCache::Save(THiscoreCache::kFileName, records, cipher)) _exit(2);
                const std::string line = std::to_string(save) + "\n";
                if (write(pipeEnds[1], line.data(), line.size()) < 0) _exit(3);
            }
        }
        close(pipeEnds[1]);
        std::string said;
        char buffer[4096];
        // Every other round waits for a first finished save before the clock starts: on a busy
        // machine no save may end within the longest wait below.
        if (round % 2 == 1)
            for (ssize_t n;
                 said.find('\n') == std::string::npos && (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
                said.append(buffer, static_cast<size_t>(n));
        std::this_thread::sleep_for(std::chrono::milliseconds(3 + (round * 7) % 40));
        kill(child, SIGKILL);
        int status = 0;
        waitpid(child, &status, 0);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the child ended by itself: " << status;
        for (ssize_t n; (n = read(pipeEnds[0], buffer, sizeof buffer)) > 0;)
            said.append(buffer, static_cast<size_t>(n));
        close(pipeEnds[0]);
        // The last whole line is the last save the child finished in this round.
        const size_t end = said.rfind('\n');
        if (end != std::string::npos) {
            const size_t start = said.rfind('\n', end - 1);
            const long reported = std::stol(said.substr(start == std::string::npos ? 0 : start + 1));
            possible = {reported, reported + 1};
            ++roundsWithASave;
        } else {
            possible.push_back(first);
        }

        THiscoreRecords loaded;
        const size_t mismatches = log.Count("Checksum");
        ASSERT_TRUE(THiscoreCache::Load(THiscoreCache::kFileName, cipher, loaded)) << "round " << round;
        ASSERT_EQ(log.Count("Checksum"), mismatches);
        if (loaded.tables.empty() && roundsWithASave == 0) continue; // no save has ended yet
        ASSERT_EQ(loaded.tables.count("m"), 1u) << "round " << round;
        const auto& rows = loaded.tables["m"].entries;
        ASSERT_EQ(rows.size(), static_cast<size_t>(kRows)) << "round " << round;
        const long found = std::stol(rows[0].data.CStr());
        EXPECT_NE(std::find(possible.begin(), possible.end(), found), possible.end())
            << "round " << round << ": the file holds save " << found << ", the last one reported was "
            << possible.front();
        possible = {found};
        for (const TScoreEntry& row : rows)
            ASSERT_EQ(std::stol(row.data.CStr()), found) << "round " << round;
    }
    EXPECT_GT(roundsWithASave, 0);
}

} // namespace
} // namespace TS50
