#pragma once

#include "core/base/str.h"

namespace TS50 {

// The level's step tutorial as the floor's objects see it: whether it runs, which step it shows
// (by the step's id, such as "click_cabinet"), the two ways an object moves it on, and its word
// when the player does the step wrongly. The level's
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
    // A customer dropped onto a seat the lesson does not allow: the lesson says to try again.
    virtual void ShowTryAgain() = 0;
};

} // namespace TS50
