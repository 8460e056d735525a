// The HTTP client over libcurl, against the loopback service started by the test: requests arrive
// as sent, https is verified against the authorities trusted (a test authority made here with
// openssl, never by switching verification off), a silent server is given up after the time-out,
// a reply past its size limit is stopped, and a cancel reaches a worker that waits for a silent
// server.
#include "core/online/TSimpleHttp.h"
#include "core/online/TSimpleHttpRequest.h"
#include "core/system/Settings.h"
#include "platform/curl/TCurlTransport.h"
#include "tests/support/TLoopbackServer.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <thread>

namespace TS50 {
namespace {

namespace fs = std::filesystem;
using support::TLoopbackServer;
using support::TTestFolder;
using support::TTraceLogCapture;
using Clock = std::chrono::steady_clock;

bool WaitUntilEnded(const TSimpleHttp& http) {
    for (int i = 0; i < 2000 && http.GetStatus() == TSimpleHttp::kRunning; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return http.GetStatus() != TSimpleHttp::kRunning;
}

bool Shell(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

// A test authority, a server certificate it signed for 127.0.0.1, one it signed for another host,
// and a self-signed one for 127.0.0.1.
struct TTestCertificates {
    explicit TTestCertificates(const fs::path& folder) : folder(folder) {
        const std::string ec = " -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -days 2";
        made =
            Shell(
                "cd '" + folder.string() + "' && openssl req -x509" + ec +
                " -keyout ca.key -out ca.pem -subj '/CN=Lustrin Test Authority'"
                " -addext basicConstraints=critical,CA:TRUE -addext keyUsage=critical,keyCertSign,cRLSign") &&
            Signed("server", "IP:127.0.0.1") && Signed("elsewhere", "DNS:elsewhere.example") &&
            Shell("cd '" + folder.string() + "' && openssl req -x509" + ec +
                  " -keyout self.key -out self.pem -subj /CN=127.0.0.1 -addext subjectAltName=IP:127.0.0.1");
    }
    bool Signed(const std::string& name, const std::string& altName) {
        std::ofstream(folder / (name + ".ext"))
            << "subjectAltName=" << altName << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
        return Shell("cd '" + folder.string() +
                     "' && openssl req -newkey ec -pkeyopt ec_paramgen_curve:prime256v1 -nodes -keyout " +
                     name + ".key -out " + name + ".csr -subj /CN=" + name + " && openssl x509 -req -in " +
                     name + ".csr -CA ca.pem -CAkey ca.key -CAcreateserial -days 2 -out " + name +
                     ".pem -extfile " + name + ".ext");
    }
    std::string Path(const std::string& file) const { return (folder / file).string(); }

    fs::path folder;
    bool made = false;
};

class CurlTransportTest : public ::testing::Test {
protected:
    void SetUp() override {
        folder.MountEngineFolders();
        std::ofstream(folder / "postsettings.xml") << "<postsettings/>";
    }
    void TearDown() override {
        TSimpleHttpRequest::CancelAndJoinAll();
        ClearSettings();
    }
    TLoopbackServer::TOptions Options() const {
        TLoopbackServer::TOptions options;
        options.postSettingsFile = (folder / "postsettings.xml").string();
        return options;
    }

    TTestFolder folder{"curl"};
    TTraceLogCapture log{folder.Path()};
    TCurlTransport transport;
};

TEST_F(CurlTransportTest, AGetAndAPostReachTheServiceAsSent) {
    TLoopbackServer server(folder.Path(), Options());
    ASSERT_TRUE(server.IsRunning());
    TSimpleHttp http(&transport);
    http.SetRequest(server.Url("/servlet/postSettings").c_str(), false, "");
    http.AddParameter("game", "lustrin survey");
    http.Start(1);
    ASSERT_TRUE(WaitUntilEnded(http));
    ASSERT_EQ(http.GetStatus(), TSimpleHttp::kFinished) << log.Text();
    EXPECT_STREQ(http.GetData(), "<postsettings/>");

    http.SetRequest(server.Url("/servlet/exitStats").c_str(), true, "");
    http.AddParameter("game_variant", "windows");
    http.AddParameter("game_data", "a=1&b=2 %\nline two");
    http.Start(1);
    ASSERT_TRUE(WaitUntilEnded(http));
    ASSERT_EQ(http.GetStatus(), TSimpleHttp::kFinished) << log.Text();
    EXPECT_STREQ(http.GetData(), "OK");

    const auto requests = server.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].at("request"), "GET /servlet/postSettings?game=lustrin%20survey");
    EXPECT_EQ(requests[0].at("query.game"), "lustrin survey");
    EXPECT_EQ(requests[0].at("user-agent"), "rizoz");
    EXPECT_EQ(requests[1].at("request"), "POST /servlet/exitStats");
    EXPECT_EQ(requests[1].at("content-type"), "application/x-www-form-urlencoded");
    EXPECT_EQ(requests[1].at("form.game_variant"), "windows");
    EXPECT_EQ(requests[1].at("form.game_data"), "a=1&b=2 %\nline two");
}

TEST_F(CurlTransportTest, TwoWorkersMakingTheFirstRequestsAtOnceBothReachTheService) {
    // libcurl is set up by whichever request comes first; here two start together.
    TLoopbackServer server(folder.Path(), Options());
    ASSERT_TRUE(server.IsRunning());
    TSimpleHttp first(&transport);
    TSimpleHttp second(&transport);
    for (TSimpleHttp* http : {&first, &second}) {
        http->SetRequest(server.Url("/servlet/postSettings").c_str(), false, "");
        http->Start(1);
    }
    for (TSimpleHttp* http : {&first, &second}) {
        ASSERT_TRUE(WaitUntilEnded(*http));
        EXPECT_EQ(http->GetStatus(), TSimpleHttp::kFinished) << log.Text();
        EXPECT_STREQ(http->GetData(), "<postsettings/>");
    }
    EXPECT_EQ(server.Requests().size(), 2u);
}

TEST_F(CurlTransportTest, HttpsIsVerifiedAgainstTheTrustedAuthorities) {
    TTestCertificates certificates(folder.Path());
    ASSERT_TRUE(certificates.made) << "openssl could not make the test certificates";
    struct Case {
        const char* certificate;
        const char* trusted; // the authorities file, empty for the system's
        int status;
    } cases[] = {
        {"server", "ca.pem", TSimpleHttp::kFinished},
        // Not signed by a trusted authority: self-signed, or trusted by the test only.
        {"self", "ca.pem", TSimpleHttp::kFailed},
        {"server", "", TSimpleHttp::kFailed},
        // Signed, but for another host.
        {"elsewhere", "ca.pem", TSimpleHttp::kFailed},
    };
    for (const Case& c : cases) {
        TLoopbackServer::TOptions options = Options();
        options.certFile = certificates.Path(std::string(c.certificate) + ".pem");
        options.certKeyFile = certificates.Path(std::string(c.certificate) + ".key");
        TLoopbackServer server(folder.Path(), options);
        ASSERT_TRUE(server.IsRunning());
        SetSetting("httpcafile", *c.trusted ? certificates.Path(c.trusted).c_str() : "");
        TSimpleHttp http(&transport);
        http.SetRequest(server.Url("/servlet/postSettings").c_str(), false, "");
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http));
        EXPECT_EQ(http.GetStatus(), c.status) << c.certificate << " trusting " << c.trusted << "\n"
                                              << log.Text();
        if (c.status == TSimpleHttp::kFinished) {
            EXPECT_STREQ(http.GetData(), "<postsettings/>");
        }
        // A refused server never saw the request.
        EXPECT_EQ(server.Requests().size(), c.status == TSimpleHttp::kFinished ? 1u : 0u) << c.certificate;
    }
    EXPECT_EQ(log.Count("Error creating connection (HTTPS) 60"), 3u) << log.Text();
}

TEST_F(CurlTransportTest, ASilentServerIsGivenUpAfterTheTimeOutAndAClosedPortAtOnce) {
    TLoopbackServer::TOptions options = Options();
    options.stallSeconds = 20;
    TLoopbackServer server(folder.Path(), options);
    ASSERT_TRUE(server.IsRunning());
    SetSetting("httptimeout", "300");
    TSimpleHttp http(&transport);
    for (const std::string& url :
         {server.Url("/stall/go/hiscore"),
          "http://127.0.0.1:" + std::to_string(TLoopbackServer::UnusedPort()) + "/"}) {
        http.SetRequest(url.c_str(), true, "");
        http.AddParameter("action", "submit");
        const auto started = Clock::now();
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http));
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed) << url;
        // Well within the stall: the time-out ended it, not the server.
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(10)) << url;
    }
    EXPECT_EQ(log.Count("Error creating connection (POST) 28"), 1u) << log.Text();
    EXPECT_EQ(log.Count("Error creating connection (POST) 7"), 1u) << log.Text();
}

// A reply larger than its use is stopped however it comes: a declared length past the limit is
// refused before the body is read, an undeclared one at the limit. A reply file keeps what it held.
TEST_F(CurlTransportTest, AReplyPastItsLimitIsStoppedWhetherItsLengthIsDeclaredOrNot) {
    TLoopbackServer::TOptions options = Options();
    options.stallSeconds = 20;
    TLoopbackServer server(folder.Path(), options);
    ASSERT_TRUE(server.IsRunning());
    std::ofstream(folder / "user" / "postsettings.xml") << "<postsettings>kept</postsettings>";
    struct Case {
        const char* path;
        bool post;
        const char* replyFile;
    } cases[] = {
        {"/huge/go/hiscore", true, ""},
        {"/flood/go/hiscore", true, ""},
        {"/huge/servlet/postSettings", false, "user:postsettings.xml"},
        {"/flood/servlet/postSettings", false, "user:postsettings.xml"},
    };
    TSimpleHttp http(&transport);
    for (const Case& c : cases) {
        http.SetRequest(server.Url(c.path).c_str(), c.post, c.replyFile);
        const auto started = Clock::now();
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http)) << c.path;
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed) << c.path;
        EXPECT_EQ(http.GetData(), nullptr);
        // Well within the huge reply's stall: the declared length alone ended it.
        EXPECT_LT(Clock::now() - started, std::chrono::seconds(10)) << c.path;
    }
    EXPECT_EQ(TTestFolder::ReadText(folder / "user" / "postsettings.xml"),
              "<postsettings>kept</postsettings>");
    EXPECT_EQ(log.Count("HTTP reply larger than"), 4u) << log.Text();
    for (const auto& entry : fs::directory_iterator(folder / "user"))
        EXPECT_EQ(entry.path().filename(), "postsettings.xml");
}

// The worker waits on a silent server with long time-outs; the owner lets go of the request and
// the worker ends soon after, without waiting for the server.
TEST_F(CurlTransportTest, ACancelReachesAWorkerWaitingForASilentServer) {
    TLoopbackServer::TOptions options = Options();
    options.stallSeconds = 60;
    TLoopbackServer server(folder.Path(), options);
    ASSERT_TRUE(server.IsRunning());
    auto http = std::make_unique<TSimpleHttp>(&transport);
    http->SetRequest(server.Url("/stall/go/hiscore").c_str(), true, "");
    http->AddParameter("action", "submit");
    http->Start(1);
    ASSERT_TRUE(server.WaitForRequests(1));
    EXPECT_EQ(http->GetStatus(), TSimpleHttp::kRunning);
    http.reset();
    const auto released = Clock::now();
    while (TSimpleHttpRequest::CountRunningWorkers() > 0 &&
           Clock::now() - released < std::chrono::seconds(10))
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    EXPECT_EQ(TSimpleHttpRequest::CountRunningWorkers(), 0);
    EXPECT_LT(Clock::now() - released, std::chrono::seconds(10));
}

} // namespace
} // namespace TS50
