// The HTTP client over the fake transport: what a request carries, how its state and reply are
// read, the reply file that only a 2xx answer replaces, the size a reply may have, the reader that
// takes a reply on the worker, and the worker threads at work while the owner cancels or lets go
// of their requests.
#include "core/online/THttpReplyReader.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TSimpleHttp.h"
#include "core/online/TSimpleHttpRequest.h"
#include "core/online/UrlEncode.h"
#include "core/system/Settings.h"
#include "platform/curl/TFakeHttpTransport.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/stat.h>
#include <thread>
#include <vector>

namespace TS50 {
namespace {

using support::TTestFolder;
using support::TTraceLogCapture;
using TReply = TFakeHttpTransport::TReply;

// How long a wait for the workers may take before the run counts as hung: far more than any busy
// machine needs, so that only a hang ends a wait.
constexpr auto kHung = std::chrono::seconds(60);

// Polls like a frame loop does; false when the request did not end.
bool WaitUntilEnded(const TSimpleHttp& http) {
    const auto giveUp = std::chrono::steady_clock::now() + kHung;
    while (http.GetStatus() == TSimpleHttp::kRunning && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return http.GetStatus() != TSimpleHttp::kRunning;
}

bool WaitForWorkers(int count) {
    const auto giveUp = std::chrono::steady_clock::now() + kHung;
    while (TSimpleHttpRequest::CountRunningWorkers() > count && std::chrono::steady_clock::now() < giveUp)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return TSimpleHttpRequest::CountRunningWorkers() <= count;
}

class HttpClientTest : public ::testing::Test {
protected:
    void SetUp() override { folder.MountEngineFolders(); }
    void TearDown() override { TSimpleHttpRequest::CancelAndJoinAll(); }

    TTestFolder folder{"http"};
    TTraceLogCapture log{folder.Path()};
    TFakeHttpTransport transport;
};

TEST(UrlEncodeTest, EncodesExactlyTheReservedCharacters) {
    struct Case {
        const char* text;
        const char* encoded;
    } cases[] = {
        {" \"#$%&+,/:;<=>?@[\\]^`{|}",
         "%20%22%23%24%25%26%2B%2C%2F%3A%3B%3C%3D%3E%3F%40%5B%5C%5D%5E%60%7B%7C%7D"},
        // Letters, digits, the unreserved marks and control characters stay as they are.
        {"AZaz09-_.!~*'()", "AZaz09-_.!~*'()"},
        {"a\tb\nc", "a\tb\nc"},
        {"100%", "100%25"},
        // Non-ASCII characters stay UTF-8, unencoded.
        {"caf\xC3\xA9 \xE2\x82\xAC", "caf\xC3\xA9%20\xE2\x82\xAC"},
        {"", ""},
    };
    for (const Case& c : cases)
        EXPECT_STREQ(UrlEncode(c.text).CStr(), c.encoded) << c.text;
}

TEST_F(HttpClientTest, ParametersGoToTheQueryOfAGetAndTheBodyOfAPost) {
    TSimpleHttp http(&transport);
    http.SetRequest("http://h/p", false, "");
    http.AddParameter("a", "x y");
    http.AddParameter("b", "1&2");
    http.AddParameter("k&=", "v"); // keys are taken as they stand
    EXPECT_STREQ(http.GetUrl().CStr(), "http://h/p?a=x%20y&b=1%262&k&==v");
    EXPECT_TRUE(http.GetBody().IsEmpty());

    http.SetRequest("http://h/p", true, "");
    http.AddParameter("a", "x y");
    http.AddParameter("b", "1&2");
    EXPECT_STREQ(http.GetUrl().CStr(), "http://h/p");
    EXPECT_STREQ(http.GetBody().CStr(), "a=x%20y&b=1%262");

    SetSetting("httpconnecttimeout", "1234");
    SetSetting("httptimeout", "5678");
    SetSetting("httpcafile", "/etc/test-ca.pem");
    transport.Queue({});
    http.Start(1);
    ASSERT_TRUE(WaitUntilEnded(http));
    const THttpRequest sent = transport.Requests().at(0);
    EXPECT_EQ(sent.url, "http://h/p");
    EXPECT_TRUE(sent.post);
    EXPECT_EQ(sent.body, "a=x%20y&b=1%262");
    EXPECT_EQ(sent.userAgent, "rizoz");
    EXPECT_EQ(sent.connectTimeoutMs, 1234);
    EXPECT_EQ(sent.totalTimeoutMs, 5678);
    EXPECT_EQ(sent.caFile, "/etc/test-ca.pem");
    ClearSettings();
}

TEST_F(HttpClientTest, TheReplyIsReadOnceTheRequestHasFinished) {
    TSimpleHttp http(&transport);
    // Nothing started: the request counts as failed.
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed);
    EXPECT_EQ(http.GetData(), nullptr);

    transport.Queue({200, "<hiscore><score/></hiscore>", 5, THttpResult::kCompleted, 1});
    http.SetRequest("http://h/", true, "");
    http.Start(1);
    ASSERT_TRUE(transport.WaitForHeld());
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kRunning);
    EXPECT_EQ(http.GetData(), nullptr);
    transport.LetGo();
    ASSERT_TRUE(WaitUntilEnded(http));
    EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFinished);
    EXPECT_STREQ(http.GetData(), "<hiscore><score/></hiscore>");

    // An error page is a reply like any other; an empty reply is an empty text.
    for (const TReply& reply : {TReply{500, "<html>oops</html>"}, TReply{200, ""}}) {
        transport.Queue(reply);
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http));
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFinished);
        ASSERT_NE(http.GetData(), nullptr);
        EXPECT_EQ(std::string(http.GetData()), reply.body);
    }
}

TEST_F(HttpClientTest, AFailedOrTimedOutRequestFailsAndSaysSoInTheLog) {
    TSimpleHttp http(&transport);
    struct Case {
        const char* url;
        bool post;
        THttpResult::TOutcome outcome;
        const char* line;
    } cases[] = {
        {"https://h/", true, THttpResult::kTimedOut, "Error creating connection (HTTPS) 28"},
        {"http://h/", true, THttpResult::kFailed, "Error creating connection (POST) 7"},
        {"http://h/", false, THttpResult::kFailed, "Error creating connection (InternetOpenUrl) 7"},
    };
    for (const Case& c : cases) {
        TReply reply;
        reply.outcome = c.outcome;
        transport.Queue(reply);
        http.SetRequest(c.url, c.post, "");
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http));
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFailed) << c.line;
        EXPECT_EQ(http.GetData(), nullptr);
        EXPECT_EQ(log.Count(c.line), 1u) << log.Text();
    }
    // Without a transport (no online link) every request fails at once.
    TSimpleHttp unlinked(nullptr);
    unlinked.SetRequest("http://h/", false, "");
    unlinked.Start(1);
    EXPECT_EQ(unlinked.GetStatus(), TSimpleHttp::kFailed);
}

TEST_F(HttpClientTest, TheDefaultTransportIsTheCurrentOnlineLinks) {
    TOnlineLink link(transport, nullptr);
    TSimpleHttp http;
    transport.Queue({200, "linked"});
    http.SetRequest("http://h/", false, "");
    http.Start(1);
    ASSERT_TRUE(WaitUntilEnded(http));
    EXPECT_STREQ(http.GetData(), "linked");
}

TEST_F(HttpClientTest, OnlyA2xxReplyReplacesTheReplyFile) {
    const auto file = folder / "user" / "postsettings.xml";
    TSimpleHttp http(&transport);
    struct Case {
        TReply reply;
        int status;
        std::string kept;
    } cases[] = {
        {{200, "<settings>first</settings>"}, TSimpleHttp::kFinished, "<settings>first</settings>"},
        {{404, "<html>not found</html>"}, TSimpleHttp::kFailed, "<settings>first</settings>"},
        {{500, "<html>server error</html>"}, TSimpleHttp::kFailed, "<settings>first</settings>"},
        {{200, "<settings>second</settings>", 4}, TSimpleHttp::kFinished, "<settings>second</settings>"},
        {{200, "<settings>half", 4, THttpResult::kTimedOut},
         TSimpleHttp::kFailed,
         "<settings>second</settings>"},
    };
    for (const Case& c : cases) {
        transport.Queue(c.reply);
        http.SetRequest("http://h/servlet/postSettings", false, "user:postsettings.xml");
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http));
        EXPECT_EQ(http.GetStatus(), c.status) << c.reply.body;
        // A reply that went to the file is not offered from memory.
        EXPECT_EQ(http.GetData(), nullptr);
        EXPECT_EQ(TTestFolder::ReadText(file), c.kept) << c.reply.body;
    }
    // No part file is left behind.
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder / "user"))
        files += entry.path().filename() != "postsettings.xml" ? 1 : 0;
    EXPECT_EQ(files, 0);

    // A reply file that cannot be written: in a missing folder, or not on disk at all.
    for (const char* target : {"user:missing/folder/postsettings.xml", "buffer:reply"}) {
        transport.Queue({200, "<settings/>"});
        http.SetRequest("http://h/", false, target);
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http));
        EXPECT_EQ(http.GetStatus(), TSimpleHttp::kFileFailed) << target;
    }
}

// A reply may be as large as its use needs and no larger: a memory reply a few kB, a reply file a
// few MB. One byte more stops the request: it fails, nothing of it is offered, a reply file keeps
// what it held and no part file stays.
TEST_F(HttpClientTest, AReplyLargerThanItsUseFailsTheRequest) {
    const auto file = folder / "user" / "postsettings.xml";
    std::ofstream(file) << "<settings>kept</settings>";
    constexpr size_t kMemory = TSimpleHttp::kMaxMemoryReplyBytes;
    constexpr size_t kFile = TSimpleHttp::kMaxFileReplyBytes;
    EXPECT_LE(kMemory, 64u << 10);
    EXPECT_LE(kFile, 8u << 20);
    struct Case {
        const char* replyFile;
        size_t limit;
        size_t size;
        int status;
    } cases[] = {
        {"", kMemory, kMemory, TSimpleHttp::kFinished},
        {"", kMemory, kMemory + 1, TSimpleHttp::kFailed},
        {"user:postsettings.xml", kFile, kFile, TSimpleHttp::kFinished},
        {"user:postsettings.xml", kFile, kFile + 1, TSimpleHttp::kFailed},
    };
    TSimpleHttp http(&transport);
    for (const Case& c : cases) {
        const std::string before = TTestFolder::ReadText(file);
        transport.Queue({200, std::string(c.size, 'x'), 32768});
        http.SetRequest("http://h/", false, c.replyFile);
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http));
        EXPECT_EQ(http.GetStatus(), c.status) << c.replyFile << " " << c.size;
        // The transport is told the limit too, to refuse a larger declared length before reading.
        EXPECT_EQ(transport.Requests().back().maxReplyBytes, c.limit);
        if (*c.replyFile) {
            const size_t kept = c.status == TSimpleHttp::kFinished ? c.size : before.size();
            EXPECT_EQ(std::filesystem::file_size(file), kept) << c.size;
        } else if (c.status == TSimpleHttp::kFinished) {
            ASSERT_NE(http.GetData(), nullptr);
            EXPECT_EQ(std::strlen(http.GetData()), c.size);
        } else {
            EXPECT_EQ(http.GetData(), nullptr);
        }
    }
    EXPECT_EQ(
        log.Count(str::Printf("HTTP reply larger than %zu bytes: the request was stopped", kMemory).CStr()),
        1u)
        << log.Text();
    EXPECT_EQ(
        log.Count(str::Printf("HTTP reply larger than %zu bytes: the request was stopped", kFile).CStr()), 1u)
        << log.Text();
    for (const auto& entry : std::filesystem::directory_iterator(folder / "user"))
        EXPECT_EQ(entry.path().filename(), "postsettings.xml");
}

// Notes the thread that read the reply; with hold set it waits in its read until let go.
class TNotingReader : public THttpReplyReader {
public:
    void Read(const char* data, size_t size) override {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_text.assign(data, size);
        m_thread = std::this_thread::get_id();
        m_reading = true;
        m_changed.notify_all();
        m_changed.wait(lock, [&] { return !m_hold; });
    }
    bool WaitUntilReading() {
        std::unique_lock<std::mutex> lock(m_mutex);
        return m_changed.wait_for(lock, kHung, [&] { return m_reading; });
    }
    void LetGo() {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_hold = false;
        m_changed.notify_all();
    }
    // Read by the owner once the request has finished, or once the worker has ended.
    std::string m_text;
    std::thread::id m_thread;
    bool m_hold = false;

private:
    std::mutex m_mutex;
    std::condition_variable m_changed;
    bool m_reading = false;
};

// A memory reply is read by its reader on the worker, before the request reads as finished, so
// that the owner gets it ready to use; a failed request is not read.
TEST_F(HttpClientTest, TheReplyReaderReadsOnTheWorkerBeforeTheRequestFinishes) {
    TSimpleHttp http(&transport);
    auto reader = std::make_shared<TNotingReader>();
    transport.Queue({200, "<hiscore><score/></hiscore>", 5});
    http.SetRequest("http://h/", true, "");
    http.SetReplyReader(reader);
    http.Start(1);
    ASSERT_TRUE(WaitUntilEnded(http));
    ASSERT_EQ(http.GetStatus(), TSimpleHttp::kFinished);
    EXPECT_EQ(reader->m_text, "<hiscore><score/></hiscore>");
    EXPECT_NE(reader->m_thread, std::thread::id());
    EXPECT_NE(reader->m_thread, std::this_thread::get_id());

    // A new request forgets the reader; a failed one never reaches it.
    auto unread = std::make_shared<TNotingReader>();
    TReply failed;
    failed.outcome = THttpResult::kFailed;
    for (const TReply& reply : {TReply{200, "next"}, failed}) {
        transport.Queue(reply);
        http.SetRequest("http://h/", true, "");
        if (reply.outcome != THttpResult::kCompleted) http.SetReplyReader(unread);
        http.Start(1);
        ASSERT_TRUE(WaitUntilEnded(http));
    }
    EXPECT_EQ(reader->m_text, "<hiscore><score/></hiscore>");
    EXPECT_EQ(unread->m_thread, std::thread::id());
}

// The owner lets go of its request while the worker is in the reader: the destructor returns at
// once, and the worker finishes the read and frees everything.
TEST_F(HttpClientTest, AReleaseDuringTheReadReturnsAtOnceAndTheWorkerEnds) {
    auto reader = std::make_shared<TNotingReader>();
    reader->m_hold = true;
    transport.Queue({200, "<hiscore/>"});
    auto http = std::make_unique<TSimpleHttp>(&transport);
    http->SetRequest("http://h/", true, "");
    http->SetReplyReader(reader);
    http->Start(1);
    ASSERT_TRUE(reader->WaitUntilReading());
    http.reset();
    // Returned while the worker is still held in the reader: the owner did not wait for it.
    EXPECT_EQ(TSimpleHttpRequest::CountRunningWorkers(), 1);
    reader->LetGo();
    ASSERT_TRUE(WaitForWorkers(0));
    EXPECT_EQ(reader->m_text, "<hiscore/>");
}

// The owner cancels a request whose reply is half in (its worker held after one chunk): the
// worker sees the flag, ends, and its record goes with it; the owner's next request is unaffected.
TEST_F(HttpClientTest, ACancelDuringTheDownloadEndsTheWorker) {
    TSimpleHttp http(&transport);
    transport.Queue({200, "first half|second half", 11, THttpResult::kCompleted, 1});
    http.SetRequest("http://h/big", false, "");
    http.Start(1);
    ASSERT_TRUE(transport.WaitForHeld());

    transport.Queue({200, "next"});
    http.SetRequest("http://h/next", false, ""); // cancels the running request
    http.Start(1);
    ASSERT_TRUE(WaitUntilEnded(http));
    EXPECT_STREQ(http.GetData(), "next");
    ASSERT_TRUE(WaitForWorkers(0));
    EXPECT_EQ(transport.Cancelled(), 1);
    EXPECT_EQ(transport.Running(), 0);
}

// The owner goes away while its request is still sending (held before any reply byte): the
// destructor returns at once and the worker frees everything itself.
TEST_F(HttpClientTest, AReleaseDuringTheUploadReturnsAtOnceAndTheWorkerEnds) {
    TReply reply{200, "never read"};
    reply.holdAfterChunks = 0;
    transport.Queue(reply);
    auto http = std::make_unique<TSimpleHttp>(&transport);
    http->SetRequest("http://h/upload", true, "");
    http->AddParameter("game_data", std::string(100000, 'x').c_str());
    http->Start(1);
    ASSERT_TRUE(transport.WaitForHeld());
    http.reset();
    ASSERT_TRUE(WaitForWorkers(0));
    EXPECT_EQ(transport.Cancelled(), 1);
}

// Several owners with a request each, all running at once on their own workers.
TEST_F(HttpClientTest, RequestsOfSeveralOwnersRunSideBySide) {
    constexpr int kOwners = 8;
    std::vector<std::unique_ptr<TSimpleHttp>> owners;
    for (int i = 0; i < kOwners; ++i) {
        // Each reply is held before its first byte until all have started.
        TReply reply{200, std::string(3000, char('a' + i)), 64};
        reply.holdAfterChunks = 0;
        transport.Queue(reply);
        owners.push_back(std::make_unique<TSimpleHttp>(&transport));
        owners.back()->SetRequest(str::Printf("http://h/%d", i), false, "");
        owners.back()->Start(1);
        ASSERT_TRUE(transport.WaitForRequests(static_cast<size_t>(i + 1)));
    }
    ASSERT_TRUE(transport.WaitForHeld(kOwners));
    EXPECT_EQ(transport.Running(), kOwners);
    transport.LetGo();
    // The replies were queued in the order the requests arrived, which is the owners' order.
    for (int i = 0; i < kOwners; ++i) {
        ASSERT_TRUE(WaitUntilEnded(*owners[i]));
        EXPECT_EQ(std::string(owners[i]->GetData()), std::string(3000, char('a' + i))) << i;
    }
}

} // namespace
} // namespace TS50
