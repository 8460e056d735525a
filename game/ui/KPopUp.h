#pragma once

#include "game/framework/KEntityInput.h"

#include <cstdint>

namespace TS50 {

// A short-lived entity that the level screen or the tutorial puts over the shop floor. Given a
// lifetime above 0, it ends by itself that many milliseconds of its own time later: its pending
// timed messages are cancelled and its parent removes it after the current update pass. Without a
// lifetime its owner removes it.
class KPopUp : public KEntityInput {
public:
    explicit KPopUp(int32_t lifetime);
    ~KPopUp() override;

    // Ends the pop-up; one without a parent is left alone.
    virtual void OnLifetimeEnd();
};

} // namespace TS50
