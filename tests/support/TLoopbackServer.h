#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include <sys/types.h>

namespace TS50::support {

// The loopback service of tests/support/loopback_server.py, started for as long as the object
// lives: a high-score service that deciphers and checks submissions, and the post-settings and
// metrics service. It listens on 127.0.0.1 on a free port, over https when given a certificate.
class TLoopbackServer {
public:
    struct TOptions {
        // The game's cipher key, with which submissions are deciphered.
        std::string key;
        // The high-score answers in turn (see the script), comma-separated; the last one repeats.
        std::string answers;
        // How long a "stall" answer keeps the client waiting.
        double stallSeconds = 30;
        // The post settings the service hands out.
        std::string postSettingsFile;
        // A certificate and its key make the service speak https.
        std::string certFile;
        std::string certKeyFile;
    };
    // One request as the service saw it: "request" (method and path), "content-type",
    // "user-agent", "query.<name>", "form.<name>", and for submissions "xml" (deciphered),
    // "verdict" ("ok" or what is wrong) and "answer".
    using TRequest = std::map<std::string, std::string>;

    TLoopbackServer(const std::filesystem::path& folder, const TOptions& options);
    ~TLoopbackServer();
    TLoopbackServer(const TLoopbackServer&) = delete;
    TLoopbackServer& operator=(const TLoopbackServer&) = delete;

    bool IsRunning() const { return m_port > 0; }
    int Port() const { return m_port; }
    // "http://127.0.0.1:<port>" (or https) followed by the path.
    std::string Url(const std::string& path) const;
    std::vector<TRequest> Requests() const;
    // Waits until the service has logged this many requests; false after a few seconds without.
    bool WaitForRequests(size_t count) const;

    // A loopback port on which nothing listens.
    static int UnusedPort();

private:
    std::filesystem::path m_log;
    std::string m_scheme;
    pid_t m_pid = -1;
    int m_port = 0;
};

} // namespace TS50::support
