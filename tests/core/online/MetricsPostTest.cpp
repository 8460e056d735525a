// The post settings and the exit metrics post: what the post settings file allows, and the
// platform's start-up and shutdown against the loopback service: the download and the post carry
// their fields, a bad answer never replaces the post settings, and a service that is down or
// silent delays neither start-up nor exit beyond the time-outs, nor the exit beyond its bound.
#include "core/base/TEngineServices.h"
#include "core/files/FilePaths.h"
#include "core/online/TMetricsPost.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TSimpleHttpRequest.h"
#include "core/system/Settings.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "platform/curl/TCurlTransport.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/support/TLoopbackServer.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <string>
#include <thread>

namespace TS50 {
namespace {

namespace fs = std::filesystem;
using support::TLoopbackServer;
using support::TTestFolder;
using support::TTraceLogCapture;
using Clock = std::chrono::steady_clock;

TEST(PostSettingsTest, TheFileDisablesPostingForEverOrUntilItsDate) {
    auto file = [](const char* until) {
        return std::string("<postsettings><disablepostmetrics until=\"") + until + "\"/></postsettings>";
    };
    struct Case {
        std::string text;
        int today;
        bool disabled;
    } cases[] = {
        {file("-1"), 20240101, true},
        {file("20991231"), 20991230, true},
        {file("20991231"), 20991231, false},
        {file("20991231"), 21000101, false},
        {file("0"), 20240101, false},
        {file("soon"), 20240101, false},
        {"<postsettings><other until=\"-1\"/></postsettings>", 20240101, false},
        {"<disablepostmetrics until=\"-1\"/>", 20240101, false}, // the root itself does not count
        {"<postsettings><disablepostmetrics until=\"-1\"/>", 20240101, false}, // does not parse
        {"", 20240101, false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TMetricsPost::IsPostingDisabledBy(c.text.data(), c.text.size(), c.today), c.disabled)
            << c.text << " on " << c.today;
    const int today = TMetricsPost::Today();
    EXPECT_GT(today, 20240000);
    EXPECT_LT(today % 10000, 1232);
}

class MetricsPostTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        // No "user:" path an earlier test resolved into its own folder may stand for this one's.
        ClearFileIndex();
        TEngineServices::Get().online.Bind(&link);
        std::ofstream(folder / "served.xml") << "<postsettings/>";
    }
    void TearDown() override {
        TEngineServices::Get().online.Unbind(&link);
        TSimpleHttpRequest::CancelAndJoinAll();
        ClearSettings();
    }

    // The settings the game would have; the service at `site`.
    void Configure(const std::string& site, bool post = true) {
        SetSetting("programdir", (folder.Path().string() + "/").c_str());
        SetSetting("gamename", "lustrin_survey");
        SetSetting("hvgamehandle", "tumbleset-quillotan");
        SetSetting("portalname", "shelf");
        SetSetting("postmetricsid", "machine-7");
        SetSetting("site", site.c_str());
        SetSetting("postmetrics", post ? "1" : "0");
        // Time enough for a loopback service on a busy machine; the silent service's test shortens it.
        SetSetting("httpconnecttimeout", "2000");
        SetSetting("httptimeout", "3000");
    }
    TLoopbackServer::TOptions Options(const char* served = nullptr) {
        if (served) std::ofstream(folder / "served.xml") << served;
        TLoopbackServer::TOptions options;
        options.postSettingsFile = (folder / "served.xml").string();
        options.stallSeconds = 20;
        return options;
    }
    static std::string Site(const TLoopbackServer& server, const std::string& mode = "") {
        return "127.0.0.1:" + std::to_string(server.Port()) + mode;
    }
    void WriteMetrics(const std::string& text) {
        std::ofstream(folder / "metrics.txt", std::ios::binary) << text;
    }

    // Start-up and shutdown of the platform; the time each took.
    struct TTimes {
        Clock::duration startUp, exit;
    };
    TTimes RunPlatform() {
        TPlatform platform;
        const auto started = Clock::now();
        platform.Initialise(std::make_unique<TNullPlatformData>());
        const auto running = Clock::now();
        platform.Shutdown();
        return {running - started, Clock::now() - running};
    }

    TTestFolder folder{"metrics"};
    TTraceLogCapture log{folder / "log"};
    TCurlTransport curl;
    TOnlineLink link{curl, nullptr};
};

TEST_F(MetricsPostTest, AtExitThePostSettingsAreFetchedAndTheMetricsPosted) {
    TLoopbackServer server(folder.Path(), Options("<postsettings><fetched/></postsettings>"));
    ASSERT_TRUE(server.IsRunning());
    Configure(Site(server));
    WriteMetrics("SessionTime=42\nLastGameHiScore=1200 & more\n");
    RunPlatform();

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u) << log.Text();
    EXPECT_EQ(requests[0].at("request"), "GET /servlet/postSettings?game=lustrin_survey");
    EXPECT_EQ(requests[1].at("request"), "POST /servlet/exitStats");
    const std::map<std::string, std::string> expected = {
        {"form.game", "tumbleset-quillotan"},
        {"form.game_version", "1.0.0.0"},
        {"form.game_variant", "windows"},
        {"form.portalname", "shelf"},
        {"form.guid", "machine-7"},
        {"form.game_data", "SessionTime=42\nLastGameHiScore=1200 & more\n"}};
    for (const auto& [field, value] : expected)
        EXPECT_EQ(requests[1].at(field), value) << field;
    // The download is kept; the metrics file is left as it was.
    EXPECT_EQ(TTestFolder::ReadText(folder / "postsettings.xml"), "<postsettings><fetched/></postsettings>");
    EXPECT_EQ(TTestFolder::ReadText(folder / "metrics.txt"), "SessionTime=42\nLastGameHiScore=1200 & more\n");
    EXPECT_EQ(log.Count("PostMetrics{ game = 'tumbleset-quillotan', game_version = '1.0.0.0', game_variant = "
                        "'windows', portalname = 'shelf', guid = 'machine-7' }"),
              1u)
        << log.Text();
}

TEST_F(MetricsPostTest, WhatReachesTheServiceFollowsTheSettingsAndTheFiles) {
    const std::string big(70000, 'm');
    struct Case {
        const char* what;
        bool post;
        const char* onDisk; // the post settings before the run, none when null
        const char* served;
        std::string metrics;
        std::vector<std::string> requests;
    } cases[] = {
        {"posting off", false, nullptr, "<postsettings/>", "a=1", {}},
        // The file on disk is read before anything is fetched.
        {"disabled on disk", true, "<p><disablepostmetrics until=\"-1\"/></p>", "<postsettings/>", "a=1", {}},
        {"disabled by the download",
         true,
         nullptr,
         "<p><disablepostmetrics until=\"-1\"/></p>",
         "a=1",
         {"GET"}},
        {"a past date",
         true,
         "<p><disablepostmetrics until=\"20000101\"/></p>",
         "<postsettings/>",
         "a=1",
         {"GET", "POST"}},
        {"no metrics", true, nullptr, "<postsettings/>", "", {"GET"}},
        {"large metrics", true, nullptr, "<postsettings/>", big, {"GET", "POST"}},
    };
    for (const Case& c : cases) {
        std::error_code error;
        fs::remove(folder / "postsettings.xml", error);
        if (c.onDisk) std::ofstream(folder / "postsettings.xml") << c.onDisk;
        TLoopbackServer server(folder.Path(), Options(c.served));
        ASSERT_TRUE(server.IsRunning());
        Configure(Site(server), c.post);
        WriteMetrics(c.metrics);
        RunPlatform();
        const auto requests = server.Requests();
        std::vector<std::string> methods;
        for (const auto& request : requests)
            methods.push_back(request.at("request").substr(0, request.at("request").find(' ')));
        EXPECT_EQ(methods, c.requests) << c.what;
        if (c.metrics.size() > TMetricsPost::kMaxMetricsBytes && requests.size() == 2) {
            EXPECT_EQ(requests[1].at("form.game_data"), c.metrics.substr(0, TMetricsPost::kMaxMetricsBytes));
        }
    }
}

// An error page (a 500 answer) in place of the post settings leaves the file on disk as it was.
TEST_F(MetricsPostTest, AFailedDownloadKeepsThePostSettingsFile) {
    const std::string kept = "<p><disablepostmetrics until=\"20000101\"/></p>";
    std::ofstream(folder / "postsettings.xml") << kept;
    TLoopbackServer server(folder.Path(), Options());
    ASSERT_TRUE(server.IsRunning());
    Configure(Site(server, "/broken"));
    WriteMetrics("a=1");
    RunPlatform();
    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].at("answer"), "broken");
    EXPECT_EQ(TTestFolder::ReadText(folder / "postsettings.xml"), kept);
    EXPECT_EQ(log.Count("HTTP status 500: the reply was not kept"), 1u) << log.Text();
    EXPECT_EQ(requests[1].at("request"), "POST /broken/servlet/exitStats");
}

TEST_F(MetricsPostTest, AServiceThatIsDownOrSilentHoldsNeitherStartUpNorExit) {
    WriteMetrics("a=1");
    // Nothing listens: each request fails at once.
    Configure("127.0.0.1:" + std::to_string(TLoopbackServer::UnusedPort()));
    TTimes down = RunPlatform();
    EXPECT_LT(down.startUp, std::chrono::seconds(10));
    EXPECT_LT(down.exit, std::chrono::seconds(10));

    // The service takes the requests and says nothing: each is given up after its 400 ms. The upper
    // bounds leave a busy machine its time and stay below the 20 s the service stalls.
    TLoopbackServer server(folder.Path(), Options());
    ASSERT_TRUE(server.IsRunning());
    Configure(Site(server, "/stall"));
    SetSetting("httptimeout", "400");
    TTimes silent = RunPlatform();
    EXPECT_LT(silent.startUp, std::chrono::seconds(10));
    EXPECT_GE(silent.exit, std::chrono::milliseconds(800));
    EXPECT_LT(silent.exit, std::chrono::seconds(10));
    EXPECT_EQ(server.Requests().size(), 2u);
    EXPECT_EQ(log.Count("Error creating connection (InternetOpenUrl) 28"), 1u) << log.Text();
    EXPECT_EQ(log.Count("Error creating connection (POST) 28"), 1u) << log.Text();
}

// A service that takes the requests and never answers holds the exit for the exit's bound in all,
// however long the requests themselves may wait; the post is not made once the bound is spent.
TEST_F(MetricsPostTest, ASilentServiceHoldsTheExitNoLongerThanItsBound) {
    WriteMetrics("a=1");
    TLoopbackServer server(folder.Path(), Options());
    ASSERT_TRUE(server.IsRunning());
    Configure(Site(server, "/stall"));
    // The requests' own time-outs as the game has them (tens of seconds).
    SetSetting("httpconnecttimeout", "0");
    SetSetting("httptimeout", "0");
    const TTimes silent = RunPlatform();
    const auto bound = std::chrono::milliseconds(TMetricsPost::kExitWaitMs);
    EXPECT_LE(bound, std::chrono::seconds(5));
    EXPECT_GE(silent.exit, bound);
    // Well below the 20 s after which the service would answer, as a busy machine may need.
    EXPECT_LT(silent.exit, bound + std::chrono::seconds(10));
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(server.Requests().at(0).at("request"), "GET /stall/servlet/postSettings?game=lustrin_survey");
    EXPECT_EQ(
        log.Count("The metrics service did not answer before the exit's bound; the request was given up"), 1u)
        << log.Text();
    EXPECT_EQ(log.Count("PostMetrics{"), 0u) << log.Text();
    // The given-up request ends soon after, not when the service answers.
    const auto released = Clock::now();
    while (TSimpleHttpRequest::CountRunningWorkers() > 0 && Clock::now() - released < std::chrono::seconds(5))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(TSimpleHttpRequest::CountRunningWorkers(), 0);
    EXPECT_EQ(server.Requests().size(), 1u);
}

} // namespace
} // namespace TS50
