#pragma once

#include "game/floor/KFloorTutorial.h"
#include "game/framework/KEntityInput.h"

namespace TS50 {

// The step tutorial of a level as the level screen drives it: it reads its steps when it is made,
// and the level screen shows its first step's box once the level runs. The step tutorial's own
// class derives from it; the level's parts (KLevelParts::stepTutorial) make it for the levels that
// teach. The floor's objects see it as their KFloorTutorial: this base shows no step and moves
// nowhere.
class KLevelStepTutorial : public KEntityInput, public KFloorTutorial {
public:
    KLevelStepTutorial();
    ~KLevelStepTutorial() override;

    // Reads the level's steps.
    virtual void Load();
    bool IsActive() const override;
    // The current step, from 1.
    virtual int GetStep() const;
    virtual bool IsPopupShown() const;
    virtual void ShowPopup();
    str GetCurrentStepId() const override;
    void ReportAction(const str& action) override;
    void AdvanceStep() override;
    // Ends the tutorial (the level's end does, with `advance` false).
    virtual void End(bool advance);
};

} // namespace TS50
