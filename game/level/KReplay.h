#pragma once

#include "game/framework/KEntityInput.h"

namespace TS50 {

// A developer entity under the tutorial entity that tells the state of the replay switch: with the
// setting "cheat" on, L shows "Replay On" or "Replay Off" in the pop-up "CHEAT_TAB". Nothing turns
// it on, so it tells "Replay Off"; a level's record is played back with the setting "replay".
class KReplay : public KEntityInput {
public:
    static constexpr int kKeyL = 'L';

    KReplay();
    ~KReplay() override;

    bool IsReplayOn() const { return m_replayOn; }
    // L with "cheat" on: the message, when the tutorial has the pop-up, and true (also without it).
    bool OnKeyDown(int key) override;

private:
    bool m_replayOn = false;
};

} // namespace TS50
