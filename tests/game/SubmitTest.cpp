// Submitting a score from the game, against the loopback high-score service: the driven program
// (the game's own start-up and callbacks, its program folder naming the service in
// "hiscoreserver.txt") opens the submission dialog three times. The service answers with a
// message, accepts the score, then says nothing: the dialog shows the message, closes on the
// acceptance, and shows the time-out while the game keeps drawing and its menu keeps working.
// The service deciphers and checks every submission; the cache left on disk has the score marked
// as submitted.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"
#include "tests/support/TLoopbackServer.h"
#include "tests/support/TTestFolder.h"

#include "core/online/THiscoreCache.h"
#include "core/online/THiscoreRecords.h"
#include "core/system/TCipher.h"

#include <filesystem>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {
using namespace TS50;
using support::TLoopbackServer;
using support::TTestFolder;

constexpr const char* kMode = "tumbleset-skeleton_gamemode1";

// "hiscoreserver.txt" beside the program while the test runs.
class ServerOverride {
public:
    ServerOverride(const fs::path& programFolder, const std::string& url)
        : m_path(programFolder / "hiscoreserver.txt") {
        std::ofstream(m_path) << url << "\n";
    }
    ~ServerOverride() {
        std::error_code error;
        fs::remove(m_path, error);
    }

private:
    fs::path m_path;
};

std::string GameKey(const fs::path& programFolder) {
    const std::string settings = TTestFolder::ReadText(programFolder / "assets" / "settings.xml");
    std::smatch key;
    return std::regex_search(settings, key, std::regex("<encryptionkey>([^<]*)</encryptionkey>"))
               ? key[1].str()
               : std::string();
}

TEST(SubmitTest, TheDialogSendsTheScoreAndShowsTheServersAnswerOrItsSilence) {
    const fs::path programFolder = fs::path(TS_SUBMIT_DRIVER).parent_path();
    const std::string key = GameKey(programFolder);
    ASSERT_FALSE(key.empty());
    DrivenGame game(TS_SUBMIT_DRIVER, "submit-session");

    // Ada's score waits in the cache, as a finished level would leave it.
    TScoreEntry entry;
    entry.rank = 1;
    entry.score = 12345;
    entry.name = "Ada";
    entry.guid = "ada-level-1";
    entry.version = "1.0.0.0";
    THiscoreRecords records;
    records.tables[kMode] = {kMode, {entry}};
    TCipher cipher(key.c_str());
    const std::vector<uint8_t> cache = THiscoreCache::Encode(records, cipher);
    fs::create_directories(game.UserFolder());
    std::ofstream(game.UserFolder() / "hiscore.dat", std::ios::binary)
        .write(reinterpret_cast<const char*>(cache.data()), static_cast<std::streamsize>(cache.size()));

    TLoopbackServer::TOptions options;
    options.key = key;
    options.answers = "message,accepted,stall";
    options.stallSeconds = 60;
    TLoopbackServer server(game.Home(), options);
    ASSERT_TRUE(server.IsRunning());
    const ServerOverride override(programFolder, server.Url("/go/hiscore"));

    // A time-out long enough for frames to come while the request waits on a busy machine too.
    ASSERT_EQ(game.Run({{"TS_HTTP_TIMEOUT", "5000"}}), 0) << game.Report();
    EXPECT_EQ(game.Output(),
              "submission 1: the dialog says \"Thank you, Ada Q: your score is on the board.\"\n"
              "submission 2: the dialog closed with \"qualified\"\n"
              "submission 3: the dialog says \"Unable to connect to server. Please try again "
              "later.\"\n"
              "the game kept drawing while it waited\n"
              "the options opened and closed\n"
              "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 3u);
    for (const auto& request : requests) {
        EXPECT_EQ(request.at("request"), "POST /go/hiscore");
        EXPECT_EQ(request.at("verdict"), "ok");
        EXPECT_EQ(request.at("form.action"), "submit");
        EXPECT_EQ(request.at("form.game"), "tumbleset-quillotan");
        EXPECT_NE(
            request.at("xml").find("<score guid=\"ada-level-1\" name=\"Ada Q\" type=\"" + std::string(kMode) +
                                   "\" game=\"tumbleset-quillotan\" score=\"12345\" ver=\"1.0.0.0\" />"),
            std::string::npos)
            << request.at("xml");
    }

    // The accepted score is marked in the cache the program left.
    const std::string saved = TTestFolder::ReadText(game.UserFolder() / "hiscore.dat");
    THiscoreRecords after;
    ASSERT_TRUE(
        THiscoreCache::Decode(reinterpret_cast<const uint8_t*>(saved.data()), saved.size(), cipher, after));
    ASSERT_EQ(after.tables.count(kMode), 1u);
    ASSERT_EQ(after.tables[kMode].entries.size(), 1u);
    EXPECT_TRUE(after.tables[kMode].entries[0].submitted);
}

} // namespace
