#pragma once

namespace TS50 {

// The handler object a plug-in module hands out, as modules are built against it: a C++ object
// whose virtual operations come in exactly this order. A module exports two C functions:
// "CreateHandler" (no arguments; the object, or null on failure) and "DestroyHandler" (takes that
// object and destroys it). The engine calls the operations from OnStateSet to QueryPauseGame
// only; it never calls the destructor or OnShutdown, and lets "DestroyHandler" end the object.
// Texts are zero-terminated UTF-8; the text FilterState answers must stay valid until the next
// call into the object (null passes the value on unchanged).
class TModuleHandler {
public:
    virtual ~TModuleHandler() = default;
    // True consumes the change: later handlers and the table's own handling do not see it.
    virtual bool OnStateSet(const char* key, const char* value) = 0;
    virtual const char* FilterState(const char* key, const char* value) = 0;
    virtual bool QueryRestartMode() = 0;
    virtual bool QueryJumpToMenu() = 0;
    virtual bool QueryMuteGame() = 0;
    virtual bool QueryPauseGame() = 0;
    virtual void OnShutdown() = 0;
};

extern "C" {
using TCreateHandlerFunc = TModuleHandler* (*)();
using TDestroyHandlerFunc = void (*)(TModuleHandler*);
}

} // namespace TS50
