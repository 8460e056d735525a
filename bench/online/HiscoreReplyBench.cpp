// A high-score submission whose server answers with a very large body (100 MB unless given), as
// the game meets it: the submit dialog polls the client once a frame (every 16 ms) until it has
// an answer. The server is a thread of this program on a loopback port; it makes the body as it
// sends it, so that what memory grows by is the client's. Three cases: the large body with its
// length declared, the same without (the body ends when the connection closes), and the largest
// reply the client keeps (TSimpleHttp::kMaxMemoryReplyBytes), which it parses. For each it prints
// the client's answer, the time until it came, the longest poll (the longest frame the reply costs
// the game) and the process's peak resident memory before the submission and until its answer.
//
//   bench_online [megabytes]

#include "core/files/FilePaths.h"
#include "core/online/THiscoreCache.h"
#include "core/online/THiscoreRecords.h"
#include "core/online/THvHiscores.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TSimpleHttp.h"
#include "core/online/TSimpleHttpRequest.h"
#include "core/system/Settings.h"
#include "core/system/TCipher.h"
#include "platform/curl/TCurlTransport.h"
#include "platform/posix/TPosixFileSystem.h"

#include <algorithm>
#include <arpa/inet.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <netinet/in.h>
#include <string>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>

using namespace TS50;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr const char* kKey = "YmVuY2hLZXk=";
constexpr const char* kMode = "bench_mode";

// The process's peak resident set so far, from /proc/self/status ("VmHWM").
long PeakResidentKilobytes() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
        if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
    return -1;
}

bool SendAll(int socket, const char* data, size_t size) {
    while (size > 0) {
        const ssize_t sent = send(socket, data, size, MSG_NOSIGNAL);
        if (sent <= 0) return false;
        data += sent;
        size -= static_cast<size_t>(sent);
    }
    return true;
}

// Answers one request with a well-formed high-score reply padded to the body size.
class TLargeReplyServer {
public:
    TLargeReplyServer(size_t bodyBytes, bool declared) : m_bodyBytes(bodyBytes), m_declared(declared) {
        m_listener = socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof address;
        if (bind(m_listener, reinterpret_cast<sockaddr*>(&address), length) != 0 ||
            listen(m_listener, 1) != 0 ||
            getsockname(m_listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
            return;
        m_port = ntohs(address.sin_port);
        m_thread = std::thread([this] { Serve(); });
    }
    ~TLargeReplyServer() {
        shutdown(m_listener, SHUT_RDWR);
        close(m_listener);
        if (m_thread.joinable()) m_thread.join();
    }
    int Port() const { return m_port; }

private:
    void Serve() {
        const int client = accept(m_listener, nullptr, nullptr);
        if (client < 0) return;
        // The request: headers, then as many body bytes as they declare.
        std::string request;
        char buffer[65536];
        size_t headerEnd = std::string::npos, bodyLength = 0;
        while (true) {
            const ssize_t got = recv(client, buffer, sizeof buffer, 0);
            if (got <= 0) break;
            request.append(buffer, static_cast<size_t>(got));
            if (headerEnd == std::string::npos &&
                (headerEnd = request.find("\r\n\r\n")) != std::string::npos) {
                const size_t at = request.find("Content-Length: ");
                if (at != std::string::npos)
                    bodyLength = std::strtoul(request.c_str() + at + 16, nullptr, 10);
            }
            if (headerEnd != std::string::npos && request.size() >= headerEnd + 4 + bodyLength) break;
        }
        const std::string head = "<hiscore><score rank=\"1\"/><pad>";
        const std::string tail = "</pad></hiscore>";
        const size_t padding =
            m_bodyBytes > head.size() + tail.size() ? m_bodyBytes - head.size() - tail.size() : 0;
        std::string status = "HTTP/1.1 200 OK\r\nContent-Type: text/xml\r\nConnection: close\r\n";
        if (m_declared)
            status += "Content-Length: " + std::to_string(head.size() + padding + tail.size()) + "\r\n";
        status += "\r\n";
        bool open =
            SendAll(client, status.data(), status.size()) && SendAll(client, head.data(), head.size());
        const std::string chunk(1 << 16, 'x');
        for (size_t left = padding; open && left > 0;) {
            const size_t size = std::min(left, chunk.size());
            open = SendAll(client, chunk.data(), size);
            left -= size;
        }
        if (open) SendAll(client, tail.data(), tail.size());
        close(client);
    }

    size_t m_bodyBytes;
    bool m_declared;
    int m_listener = -1;
    int m_port = 0;
    std::thread m_thread;
};

TScoreEntry Entry() {
    TScoreEntry entry;
    entry.rank = 1;
    entry.score = 4200;
    entry.name = "Ada";
    entry.guid = "g-ada";
    return entry;
}

// The peak resident set is counted afresh from here.
void ResetPeakResident() {
    std::ofstream("/proc/self/clear_refs") << "5";
}

void Submit(size_t bytes, bool declared, const fs::path& program) {
    TLargeReplyServer server(bytes, declared);
    std::ofstream(program / "hiscoreserver.txt") << "http://127.0.0.1:" << server.Port() << "/go/hiscore\n";
    {
        THiscoreRecords records;
        records.tables[kMode].name = kMode;
        records.tables[kMode].entries = {Entry()};
        TCipher cipher(kKey);
        THiscoreCache::Save(THiscoreCache::kFileName, records, cipher);
    }
    int status = THvHiscores::kWaiting;
    bool accepted = false;
    str error;
    double longestMs = 0, seconds = 0;
    int frames = 0;
    ResetPeakResident();
    const long before = PeakResidentKilobytes();
    {
        THvHiscores client(true);
        client.SetPlayerInfo(THvHiscores::kPlayerName, "Ada");
        client.SetPlayerInfo(THvHiscores::kGameModeName, kMode);
        const auto started = Clock::now();
        if (!client.Submit("Ada", "", false, THvHiscores::kSubmitScore))
            std::printf("the submission was refused\n");
        while (status == THvHiscores::kWaiting) {
            const auto frame = Clock::now();
            status = client.CheckRequest(error, accepted);
            longestMs =
                std::max(longestMs, std::chrono::duration<double, std::milli>(Clock::now() - frame).count());
            ++frames;
            if (status == THvHiscores::kWaiting) std::this_thread::sleep_for(std::chrono::milliseconds(16));
        }
        seconds = std::chrono::duration<double>(Clock::now() - started).count();
    }
    const long after = PeakResidentKilobytes();
    std::printf("body of %.2f MB, length %s: %s%s%s after %.2f s (%d frames)\n", bytes / 1048576.0,
                declared ? "declared" : "not declared",
                status == THvHiscores::kDone ? (accepted ? "accepted" : "done") : "failed",
                error.IsEmpty() ? "" : ": ", error.CStr(), seconds, frames);
    std::printf("  longest frame %.2f ms; peak resident %.1f MB before, %.1f MB until the answer\n",
                longestMs, before / 1024.0, after / 1024.0);
}

} // namespace

int main(int argc, char** argv) {
    const size_t megabytes = argc > 1 ? std::strtoul(argv[1], nullptr, 10) : 100;
    const fs::path root = fs::temp_directory_path() / ("ts-online-bench-" + std::to_string(getpid()));
    fs::create_directories(root / "user");
    fs::create_directories(root / "program");
    TPosixFileSystem::BindDefault();
    SetFolderRoots((root / "user").c_str(), (root / "user").c_str(), (root / "user").c_str());
    SetSetting("encryptionkey", kKey);
    SetSetting("programdir", (root / "program/").c_str());
    SetSetting("httptimeout", "600000");
    {
        TCurlTransport curl;
        TOnlineLink link(curl, nullptr);
        for (bool declared : {true, false})
            Submit(megabytes << 20, declared, root / "program");
        Submit(TSimpleHttp::kMaxMemoryReplyBytes, true, root / "program");
        TSimpleHttpRequest::CancelAndJoinAll();
    }
    std::error_code ignored;
    fs::remove_all(root, ignored);
    return 0;
}
