#pragma once

#include "core/base/str.h"

namespace TS50 {

class TScript;

// Asks the window script to open a script-driven popup: queues a command that calls the script
// function showPopUp with the title, the message and "scripts/" + script name + ".lua". The three
// texts reach the script unchanged, whatever characters they hold. False when there is no
// window script or the command could not be queued.
bool QueueShowPopUp(const str& title, const str& message, const str& scriptName);
// The same in a given script.
bool QueueShowPopUp(TScript& script, const str& title, const str& message, const str& scriptName);

} // namespace TS50
