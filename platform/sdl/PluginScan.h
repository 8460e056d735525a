#pragma once

#include "core/base/str.h"

namespace TS50 {

class TGameState;
class TOnlineSubsystem;

// Loads the plug-in modules of the program folder: every file directly in it whose name ends in
// ".hvmod", in name order, except "tallyline.hvmod" (never a module), each by its absolute path
// through the online subsystem (which logs every load and refusal). The modules that load are
// registered with the game-state table. Answers how many were.
int LoadPluginModules(const str& programFolder, TOnlineSubsystem& online, TGameState& state);

} // namespace TS50
