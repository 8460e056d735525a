#pragma once

#include "game/framework/KEntityInput.h"

namespace TS50 {

// The step tutorial of a level as the level screen drives it: it reads its steps when it is made,
// and the level screen shows its first step's box once the level runs. The step tutorial's own
// class derives from it; the level's parts (KLevelParts::stepTutorial) make it for the levels that
// teach.
class KLevelStepTutorial : public KEntityInput {
public:
    KLevelStepTutorial();
    ~KLevelStepTutorial() override;

    // Reads the level's steps.
    virtual void Load();
    virtual bool IsActive() const;
    // The current step, from 1.
    virtual int GetStep() const;
    virtual bool IsPopupShown() const;
    virtual void ShowPopup();
    // Ends the tutorial (the level's end does, with `advance` false).
    virtual void End(bool advance);
};

} // namespace TS50
