#pragma once

#include "core/base/str.h"

#include <vector>

namespace TS50 {

// The movie player control the Flash host places over the game window, as the platform provides
// it (platform/host: on this platform the player is never installed). A control shows one movie
// at a time; every call on a control that is not shown fails.
class TFlashControl {
public:
    virtual ~TFlashControl() = default;

    // Whether the player is installed on this machine.
    virtual bool IsInstalled() = 0;
    // Shows the control as a child of the game window at that rectangle (window pixels); with
    // blockInput, a window behind it hands the game's keyboard and mouse input on to the game.
    virtual bool Create(int x, int y, int width, int height, bool blockInput) = 0;
    // Removes the control and its windows; nothing happens when none is shown.
    virtual void Destroy() = 0;
    virtual bool IsCreated() const = 0;
    // The player's major version; 0 when it cannot be told.
    virtual int GetMajorVersion() = 0;
    // Property puts ("Movie", "Loop", "FlashVars") and gets ("Playing").
    virtual bool PutText(const char* property, const str& value) = 0;
    virtual bool PutBool(const char* property, bool value) = 0;
    virtual bool GetBool(const char* property, bool& value) = 0;
    // A method call with up to two text arguments ("SetVariable", "GetVariable"); the text result
    // in `result` (empty when the method answers nothing).
    virtual bool Call(const char* method, const std::vector<str>& arguments, str& result) = 0;
};

} // namespace TS50
