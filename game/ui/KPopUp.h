#pragma once

#include "game/framework/KEntityInput.h"

#include <cstdint>

namespace TS50 {

// A short-lived entity that the level screen or the tutorial entity puts over the shop floor. With
// a lifetime above 0 it ends itself that many milliseconds of its own time after it was made; with
// none it stays until its owner takes it away.
class KPopUp : public KEntityInput {
public:
    // Milliseconds; 0 or less: no lifetime.
    explicit KPopUp(int32_t lifetime);
    ~KPopUp() override;

    // The lifetime ran out: every pending message of the pop-up goes and its parent takes it away
    // after the parent's current pass. A pop-up without a parent is left alone.
    virtual void OnLifetimeEnd();
};

} // namespace TS50
