/*
 * Runs a Python service as a child process and talks to it through two files in the given folder.
 * The child writes its port to one, which the constructor polls for, and its requests to the
 * other, which is parsed afresh at each query. The destructor ends the child and reaps it. A
 * failed start throws nothing; it leaves the port at 0.
 */
#include "tests/support/TLoopbackServer.h"

#include "tests/support/TTestFolder.h"

#include <chrono>
#include <csignal>
#include <fstream>
#include <netinet/in.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

extern char** environ;

namespace TS50::support {

namespace fs = std::filesystem;

namespace {

constexpr auto kPatience = std::chrono::seconds(10);

// Undoes the log's escapes, which keep a value on one line: a backslash followed by n becomes a
// line feed, by r a carriage return, and by another character that character itself. A lone
// backslash at the end is kept.
std::string Unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\' || i + 1 == text.size()) {
            out += text[i];
            continue;
        }
        const char next = text[++i];
        out += next == 'n' ? '\n' : next == 'r' ? '\r' : next;
    }
    return out;
}

} // namespace

TLoopbackServer::TLoopbackServer(const fs::path& folder, const TOptions& options)
    : m_log(folder / "service-log.txt"), m_scheme(options.certFile.empty() ? "http" : "https") {
    const fs::path portFile = folder / "service-port.txt";
    std::error_code error;
    // A port file left by an earlier service in this folder would be taken for the new one's.
    // Errors are ignored, as the files are usually absent.
    fs::remove(portFile, error);
    fs::remove(m_log, error);
    std::vector<std::string> arguments = {
        TS_PYTHON3, TS_LOOPBACK_SERVER, "--port-file", portFile.string(),
        "--log",    m_log.string(),     "--stall",     std::to_string(options.stallSeconds)};
    // Leaves out the option altogether when its value is empty.
    auto add = [&](const char* name, const std::string& value) {
        if (value.empty()) return;
        arguments.push_back(name);
        arguments.push_back(value);
    };
    add("--key", options.key);
    add("--answers", options.answers);
    add("--post-settings", options.postSettingsFile);
    add("--cert", options.certFile);
    add("--cert-key", options.certKeyFile);
    // The pointers lead into the strings of `arguments`, which must not change from here until the
    // spawn. The closing null marks the end of the list.
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);
    if (posix_spawn(&m_pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) {
        m_pid = -1;
        return;
    }
    // An absent or empty port file reads as empty text and means another try. If time runs out the
    // port stays 0, but the process id is kept so that the destructor still ends the child.
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (std::chrono::steady_clock::now() < deadline) {
        const std::string port = TTestFolder::ReadText(portFile);
        if (!port.empty()) {
            m_port = std::stoi(port);
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
}

TLoopbackServer::~TLoopbackServer() {
    if (m_pid <= 0) return;
    kill(m_pid, SIGTERM);
    int status = 0;
    // Collects the exit status, so that no zombie process remains.
    waitpid(m_pid, &status, 0);
}

std::string TLoopbackServer::Url(const std::string& path) const {
    return m_scheme + "://127.0.0.1:" + std::to_string(m_port) + path;
}

std::vector<TLoopbackServer::TRequest> TLoopbackServer::Requests() const {
    std::vector<TRequest> requests;
    std::ifstream in(m_log);
    std::string line;
    TRequest request;
    while (std::getline(in, line)) {
        // A request counts only once its "end" line is there; one that is still being written is
        // left out.
        if (line == "end") {
            requests.push_back(request);
            request.clear();
            continue;
        }
        const size_t space = line.find(' ');
        if (space == std::string::npos)
            request[line] = "";
        else
            request[line.substr(0, space)] = Unescape(line.substr(space + 1));
    }
    return requests;
}

bool TLoopbackServer::WaitForRequests(size_t count) const {
    const auto deadline = std::chrono::steady_clock::now() + kPatience;
    while (Requests().size() < count) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

// With the port left at 0 the system picks a free one, which getsockname reports. The socket is
// closed before returning, so the port is not reserved; the result is 0 when binding fails.
int TLoopbackServer::UnusedPort() {
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof address;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
        getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    close(fd);
    return port;
}

} // namespace TS50::support
