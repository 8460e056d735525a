#pragma once

namespace TS50 {

class TMessage;

// Sees window-less messages before any window does (registered with the window manager).
class TMessageHandler {
public:
    virtual ~TMessageHandler() = default;
    // True when it consumed the message (the manager then deletes it).
    virtual bool Handle(TMessage* message) = 0;
};

} // namespace TS50
