#pragma once

#include <cstdint>

namespace TS50 {

// The way to the web page that hosts the game: window messages posted to the one window that
// launched the game (the parent given on its command line) and to nothing else. There is no
// named or global endpoint: a transport is bound to that parent when it is made, and whatever
// is not the parent can neither receive the game's texts nor pose as the page. On this platform
// no page can host the game and the transport posts nothing (platform/host's null transport).
class THostTransport {
public:
    static constexpr uint32_t kHostMessage = 1024; // the window message of every chunk

    virtual ~THostTransport() = default;
    // Posts one message with its two parameters to the launching parent, if there is one.
    virtual void Post(uint32_t message, uint32_t first, uint32_t second) = 0;
};

} // namespace TS50
