#pragma once

#include "core/base/str.h"

namespace TS50 {

// The level's step tutorial as the floor's objects see it: whether it runs, which step it shows
// (by the step's id, such as "click_cabinet"), and the two ways an object moves it on. The level's
// step tutorial implements it; a level without one has none.
class KFloorTutorial {
public:
    virtual ~KFloorTutorial();

    virtual bool IsActive() const = 0;
    // Empty when no step shows.
    virtual str GetCurrentStepId() const = 0;
    // Tells the tutorial that the player did something ("" for the current step's own action).
    virtual void ReportAction(const str& action) = 0;
    virtual void AdvanceStep() = 0;
};

} // namespace TS50
