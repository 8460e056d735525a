#pragma once

#include "core/base/str.h"
#include "game/floor/KFloorTutorial.h"
#include "game/framework/KEntityInput.h"

#include <memory>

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
    // The next step, with its box shown.
    void AdvanceStep() override;
    void ShowTryAgain() override;

    // What the upgrade shop asks of the lesson that runs through it (level 3): the base has no
    // lesson, so it is never active or set aside, its step has no id and it has no box.
    virtual void SetActive(bool active);
    virtual void SetStep(int step);
    // Skipped while the shop was open and its part of the lesson unfinished: the box is hidden
    // and its buttons are off, but the lesson is not over.
    virtual bool IsSetAside() const;
    // Ends the tutorial (the level's end does, with `completed` false).
    virtual void End(bool completed);
    // The lesson's part in the shop is done.
    virtual void SetShopFinished();
    // The lesson's box, above which the shop's messages stand; empty when there is none.
    virtual std::shared_ptr<KEntityDisplay> GetPopup() const;
};

} // namespace TS50
