/*
 * Describes the reports as a sequence of state writes, where a begin key opens a block, add keys
 * fill it and an end key closes it. Keys such as "add-state" repeat, so the order of the calls
 * carries the meaning.
 */
#include "game/shell/UsageMetrics.h"

#include "core/system/Settings.h"
#include "core/system/TGameState.h"

namespace TS50 {

void DefineUsageMetrics() {
    TGameState* state = TGameState::GetInstance();
    if (!state) return;
    state->SetStateInt("SessionTime", 1);
    state->SetState("begin-session", "SessionData");
    state->SetState("add-value", GetSetting(Setting::kVersion));
    state->SetState("add-timer", "SessionTime");
    state->SetState("add-state", "LastGameHiScore");
    state->SetState("add-state", "HighestSwarmLevel");
    state->SetState("end-session", "SessionData");
    for (int minutes : {15, 30, 45, 59}) {
        const str block = str::Printf("Progress-%d", minutes);
        // For 15 this opens "begin-elapsed(15)" with the block "Progress-15".
        state->SetState(str::Printf("begin-elapsed(%d)", minutes), block);
        state->SetState("add-state", "PlayedSimpleGame");
        state->SetState(str::Printf("end-elapsed(%d)", minutes), block);
    }
}

} // namespace TS50
