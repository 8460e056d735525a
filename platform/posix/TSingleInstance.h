#pragma once

#include <string>

namespace TS50 {

// Keeps the program to one running instance per executable: an advisory lock on a file in
// $XDG_RUNTIME_DIR (else the temporary folder), and a local socket beside it on which a later
// launch asks the first instance to raise its window.
class TSingleInstance {
public:
    // name: a file-name-safe text made from the executable path.
    explicit TSingleInstance(const std::string& name);
    ~TSingleInstance();

    TSingleInstance(const TSingleInstance&) = delete;
    TSingleInstance& operator=(const TSingleInstance&) = delete;

    // Takes the lock; true for the first instance (which then listens on the socket). False
    // when another process holds it.
    bool Acquire();
    // Asks the instance holding the lock to raise its window. False when nobody listens.
    bool AskFirstToRaise();
    // True (once per request) when a later launch asked this instance to raise its window.
    bool PollRaiseRequest();

    const std::string& GetLockPath() const { return m_lockPath; }
    const std::string& GetSocketPath() const { return m_socketPath; }

private:
    void Listen();

    std::string m_lockPath;
    std::string m_socketPath;
    int m_lockFd = -1;
    int m_listenFd = -1;
};

} // namespace TS50
