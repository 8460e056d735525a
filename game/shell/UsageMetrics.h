#pragma once

namespace TS50 {

// Tells the usage-metrics handler, through the game-state table, which blocks the game reports:
// "SessionData" (the version, the timer "SessionTime", the states "LastGameHiScore" and
// "HighestSwarmLevel") and, once the program has run 15, 30, 45 and 59 minutes, "Progress-15" to
// "Progress-59" with the state "PlayedSimpleGame". Run once at start-up.
void DefineUsageMetrics();

} // namespace TS50
