#pragma once

#include "core/base/str.h"

namespace TS50 {

// The scripts' "GetLuaServerSubmitSetupVars" (medals): a Lua chunk of assignments that presets
// the submit dialog: gNameEdit (the name last submitted without an account), gAccountEdit and
// gRemember (whether a login is saved for the current player), gMedalsMode and, for a score,
// gEligibleScore. A saved password never becomes a script value: gPassEdit is always empty, and
// the dialog submits with the saved login when gRemember is true. Every text is a Lua literal.
str GetLuaServerSubmitSetupVars(bool medals);

} // namespace TS50
