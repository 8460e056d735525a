/*
 * Decides by a file lock which process is the first instance and carries raise requests to it over
 * a local socket. Acquire takes the lock and then opens the listening socket; a process refused
 * the lock can call AskFirstToRaise, and the holder picks that up in PollRaiseRequest. The kernel
 * drops the lock with its descriptor, even after a crash, while the socket file can stay behind.
 */
#include "platform/posix/TSingleInstance.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

namespace TS50 {

namespace {
constexpr char kRaiseRequest[] = "raise\n";

std::string RuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime && *runtime) return runtime;
    const char* temp = std::getenv("TMPDIR");
    // In a shared temporary folder the user id keeps users apart.
    return std::string(temp && *temp ? temp : "/tmp") + "/ts-" + std::to_string(getuid());
}

bool MakeSocketAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The path needs room for its closing zero: sun_path has 108 bytes on Linux, so 107 characters
    // fit and 108 do not.
    if (path.size() >= sizeof address.sun_path) return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}
} // namespace

TSingleInstance::TSingleInstance(const std::string& name) {
    std::string folder = RuntimeFolder();
    // Only the fallback folder is made here; mkdir has no effect when it already exists.
    if (!std::getenv("XDG_RUNTIME_DIR") || !*std::getenv("XDG_RUNTIME_DIR")) mkdir(folder.c_str(), 0700);
    m_lockPath = folder + "/" + name + ".lock";
    m_socketPath = folder + "/" + name + ".sock";
}

TSingleInstance::~TSingleInstance() {
    // Only an instance that bound the socket removes its file. The lock goes last, so a successor
    // cannot have its new socket unlinked here.
    if (m_listenFd >= 0) {
        close(m_listenFd);
        unlink(m_socketPath.c_str());
    }
    if (m_lockFd >= 0) close(m_lockFd);
}

bool TSingleInstance::Acquire() {
    if (m_lockFd >= 0) return true;
    const int fd = open(m_lockPath.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) return true; // no lock can be had: do not keep the user from playing
    if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
        // EWOULDBLOCK means that another process holds the lock. After other errors this instance
        // runs as the first, but without lock or socket.
        const bool held = errno == EWOULDBLOCK;
        close(fd);
        return !held;
    }
    m_lockFd = fd;
    Listen();
    return true;
}

void TSingleInstance::Listen() {
    sockaddr_un address;
    if (!MakeSocketAddress(m_socketPath, address)) return;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) return;
    unlink(m_socketPath.c_str()); // left by an instance that crashed; we hold the lock now
    if (bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 || listen(fd, 4) != 0) {
        close(fd);
        return;
    }
    m_listenFd = fd;
}

bool TSingleInstance::AskFirstToRaise() {
    sockaddr_un address;
    if (!MakeSocketAddress(m_socketPath, address)) return false;
    const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    bool sent = false;
    if (connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0)
        sent = send(fd, kRaiseRequest, sizeof kRaiseRequest - 1, MSG_NOSIGNAL) ==
               static_cast<ssize_t>(sizeof kRaiseRequest - 1);
    close(fd);
    return sent;
}

bool TSingleInstance::PollRaiseRequest() {
    if (m_listenFd < 0) return false;
    bool raise = false;
    // The listening socket does not block, so accept4 fails once the queue is empty and ends the
    // loop. Several waiting requests merge into one true.
    for (;;) {
        const int peer = accept4(m_listenFd, nullptr, nullptr, SOCK_CLOEXEC);
        if (peer < 0) break;
        // A peer that connects and says nothing must not hold the game up for long.
        timeval timeout{0, 200000};
        setsockopt(peer, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
        char buffer[16] = {};
        const ssize_t got = recv(peer, buffer, sizeof buffer - 1, 0);
        if (got > 0 && std::strncmp(buffer, kRaiseRequest, 5) == 0) raise = true;
        close(peer);
    }
    return raise;
}

} // namespace TS50
