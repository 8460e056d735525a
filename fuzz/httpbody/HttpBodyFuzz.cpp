// HTTP reply bodies as the clients read them, arriving on the request's worker thread in chunks:
// the high-score client's answer to a submission (kept in memory, parsed on the worker) and the
// post settings download (kept in a file, then read). The input's first bytes say how the reply
// comes: byte 0 the chunk size (1 << (b % 17)); byte 1 how often the rest repeats (once, or
// 1 << (b - 240) from 240 on, to make bodies past the limits from small seeds); byte 2 the ending
// (a 200 answer, a 500 one, a failure after the body, or a length declared up front that the
// transport refuses past the limit). The rest is the body.
//
// A body longer than its use allows is never taken; a submission counts as done only when its
// reply parsed whole; the download replaces the file only with a whole 2xx body within its limit,
// and leaves no part file.
#include "core/online/THiscoreCache.h"
#include "core/online/THiscoreRecords.h"
#include "core/online/THiscoreReply.h"
#include "core/online/THttpTransport.h"
#include "core/online/THvHiscores.h"
#include "core/online/TMetricsPost.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TSimpleHttp.h"
#include "core/system/Settings.h"
#include "core/system/TCipher.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <thread>

using namespace TS50;
namespace fs = std::filesystem;

namespace {

constexpr const char* kKey = "aHR0cEJvZHk=";
constexpr const char* kMode = "fuzz_mode";

enum TEnding { kOk, kServerError, kBroken, kDeclared };

// Hands the body to the receiver in chunks, on the worker thread that asks.
class TBodyTransport : public THttpTransport {
public:
    THttpResult Perform(const THttpRequest& request, THttpReceiver& receiver) override {
        THttpResult result;
        if (ending == kDeclared && body.size() > request.maxReplyBytes) {
            result.outcome = THttpResult::kTooLarge;
            return result;
        }
        result.httpStatus = ending == kServerError ? 500 : 200;
        for (size_t at = 0; at < body.size(); at += chunk) {
            if (receiver.IsCancelled()) {
                result.outcome = THttpResult::kCancelled;
                return result;
            }
            if (!receiver.Receive(body.data() + at, std::min(chunk, body.size() - at))) return result;
        }
        result.outcome = ending == kBroken ? THttpResult::kFailed : THttpResult::kCompleted;
        return result;
    }

    // Set between requests only, while no worker runs.
    std::string body;
    size_t chunk = 1;
    TEnding ending = kOk;
};

// The transport and the cache the submissions need, made once; every input gets a client of its
// own.
struct TClients {
    TClients() {
        SetSetting("encryptionkey", kKey);
        THiscoreRecords records;
        TScoreEntry entry;
        entry.score = 100;
        entry.name = "Ada";
        entry.guid = "g-ada";
        records.tables[kMode].name = kMode;
        records.tables[kMode].entries = {entry};
        TCipher cipher(kKey);
        THiscoreCache::Save(THiscoreCache::kFileName, records, cipher);
        // An https server: nothing here is sent anywhere.
        SetSetting("programdir", (FuzzEnvironment::ScratchFolder() + "/").c_str());
        std::ofstream(FuzzEnvironment::ScratchFolder() + "/hiscoreserver.txt") << "https://scores.example/\n";
    }

    TBodyTransport transport;
    TOnlineLink link{transport, nullptr};
};

std::string ReadFile(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void CheckSubmission(const std::string& body, TEnding ending) {
    THvHiscores hiscores(false);
    hiscores.SetPlayerInfo(THvHiscores::kPlayerName, "Ada");
    hiscores.SetPlayerInfo(THvHiscores::kGameModeName, kMode);
    if (!hiscores.Submit("Ada", "", false, THvHiscores::kSubmitScore)) std::abort();
    str error;
    bool accepted = false;
    int status = THvHiscores::kWaiting;
    while ((status = hiscores.CheckRequest(error, accepted)) == THvHiscores::kWaiting)
        std::this_thread::yield();
    if (accepted && status != THvHiscores::kDone) std::abort();
    if (status == THvHiscores::kFailed) return;
    if (status != THvHiscores::kDone || ending == kBroken) std::abort();
    if (body.size() > TSimpleHttp::kMaxMemoryReplyBytes) std::abort();
    // Done means the reply parsed whole, with the "hiscore" root.
    str message;
    if (!THiscoreReply(body.c_str()).CheckStatus(message, false)) std::abort();
}

void CheckDownload(TClients& clients, const std::string& body, TEnding ending) {
    const fs::path user = fs::path(FuzzEnvironment::ScratchFolder()) / "user";
    std::ofstream(user / "postsettings.xml", std::ios::binary | std::ios::trunc) << "<kept/>";
    TSimpleHttp http(&clients.transport);
    http.SetRequest("http://service.example/servlet/postSettings", false, "user:postsettings.xml");
    http.Start(1);
    while (http.GetStatus() == TSimpleHttp::kRunning)
        std::this_thread::yield();
    const bool whole =
        (ending == kOk || ending == kDeclared) && body.size() <= TSimpleHttp::kMaxFileReplyBytes;
    if ((http.GetStatus() == TSimpleHttp::kFinished) != whole) std::abort();
    if (ReadFile(user / "postsettings.xml") != (whole ? body : std::string("<kept/>"))) std::abort();
    for (const auto& entry : fs::directory_iterator(user))
        if (entry.path().filename() != "postsettings.xml" && entry.path().filename() != "hiscore.dat")
            std::abort();
    (void)TMetricsPost::IsPostingDisabled();
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    if (size < 3) return 0;
    static TClients clients;
    const std::string piece(reinterpret_cast<const char*>(data) + 3, size - 3);
    const size_t repeat = data[1] < 240 ? 1 : size_t(1) << (data[1] - 240);
    const size_t most = TSimpleHttp::kMaxFileReplyBytes + 4096;
    std::string body;
    // What the readers get is the repeated body: their cost is held to its size.
    for (size_t i = 0; i < repeat && body.size() < most && !piece.empty(); ++i) {
        FuzzCost::Grown(body.size() + piece.size());
        body += piece;
    }
    clients.transport.body = body;
    clients.transport.chunk = size_t(1) << (data[0] % 17);
    clients.transport.ending = static_cast<TEnding>(data[2] % 4);
    CheckSubmission(body, clients.transport.ending);
    CheckDownload(clients, body, clients.transport.ending);
    return 0;
}
