#pragma once

#include "core/base/str.h"
#include "game/level/KLevelStepTutorial.h"

#include <memory>
#include <vector>

namespace TS50 {

class KButton;
class KGameSprite;
class KGameTextSprite;
class KStage;
class KTutorial;

// The step tutorial of the levels that teach (1, 2, 3 and 5) and of the between-levels screen: it
// reads the level's steps from "assets/levels/tutorial<level>.xml", shows a note over the level with
// the step's text, arrows, a next and a skip button, pauses the level while the note asks for
// something and moves on when the step's action happens (a game object reports it) or its button is
// clicked. The note hangs under the tutorial entity, which runs while the level is paused.
class KTutorialLustrin : public KLevelStepTutorial {
public:
    struct sStep {
        // The action that ends the step, or "continue".
        str id;
        // The note hides while the player does the step's action.
        bool delay = false;
    };

    static constexpr const char* kFolder = "assets/levels/";
    // The tutorial number that reads the between-levels file.
    static constexpr int kBetweenLevels = -1;

    KTutorialLustrin(int tutorialNumber, std::weak_ptr<KStage> stage);
    ~KTutorialLustrin() override;

    // Reads the steps for the tutorial number given at construction.
    void Load() override;
    // Reads "tutorial<level>.xml"; -1 reads the between-levels file (tutorial number 4). A file that
    // cannot be read leaves no steps.
    void Load(int level);

    bool IsActive() const override { return m_active; }
    int GetStep() const override { return m_currentStep; }
    bool IsPopupShown() const override { return m_popup != nullptr; }
    void ShowPopup() override;
    str GetCurrentStepId() const override;
    void ReportAction(const str& action) override { m_reportedAction = action; }
    const str& GetReportedAction() const { return m_reportedAction; }
    void AdvanceStep() override;
    void SetActive(bool active) override { m_active = active; }
    void SetStep(int step) override { m_currentStep = step; }
    bool IsSetAside() const override { return m_shopMode; }
    void End(bool completed) override;
    void SetShopFinished() override { m_shopDone = true; }
    std::shared_ptr<KEntityDisplay> GetPopup() const override;

    // The skip button's handler on level 3, where the lesson runs through the upgrade shop.
    void SkipInShop(bool show);
    // The swap lesson's message after a drag onto a wrong seat; once per tutorial.
    void ShowTryAgain() override;

    std::weak_ptr<KEntityInput> GetPopupWeak() const { return m_popup; }
    // The skip button beside the note, made on the first step change.
    const std::shared_ptr<KButton>& GetSkipButton() const { return m_separateSkipButton; }
    bool IsBetweenLevels() const { return m_betweenLevels; }
    bool IsShopMode() const { return m_shopMode; }
    bool IsWaiting() const { return m_waiting; }
    int GetTutorialNumber() const { return m_tutorialNumber; }
    const std::vector<sStep>& GetSteps() const { return m_steps; }
    const std::shared_ptr<KButton>& GetNextButton() const { return m_nextButton; }
    const std::shared_ptr<KButton>& GetBoxSkipButton() const { return m_skipButton; }
    const std::shared_ptr<KGameTextSprite>& GetNextLabel() const { return m_nextLabel; }
    const std::shared_ptr<KGameTextSprite>& GetDescription() const { return m_description; }
    const std::shared_ptr<KGameSprite>& GetArrow(int which) const { return which == 1 ? m_arrow1 : m_arrow2; }
    const std::shared_ptr<KGameSprite>& GetBackground() const { return m_background; }

private:
    // The step's texts and arrows, by the keys of its content number.
    void ShowStepContent();
    void CreateSkipButton();
    // A button of the note with the label of the string table's key.
    std::shared_ptr<KButton> MakeButton(const str& labelKey, std::shared_ptr<KGameTextSprite>& label);
    // What every skip button does.
    void Skip();
    // The level 5 swap lesson, or its removal.
    void ShowSwapLesson(bool show);
    void SetPaused(bool paused);
    std::shared_ptr<KEntityDisplay> FindShop() const;

    bool m_shopDone = false;
    std::weak_ptr<KStage> m_stage;
    std::shared_ptr<KEntityInput> m_popup;
    bool m_active = true;
    bool m_waiting = false;
    bool m_betweenLevels = false;
    bool m_shopMode = false;
    bool m_tryAgainShown = false;
    str m_reportedAction;
    std::shared_ptr<KButton> m_nextButton;
    std::shared_ptr<KButton> m_skipButton;
    std::shared_ptr<KButton> m_separateSkipButton;
    std::shared_ptr<KGameTextSprite> m_nextLabel;
    std::shared_ptr<KGameTextSprite> m_skipLabel;
    std::shared_ptr<KGameTextSprite> m_description;
    std::shared_ptr<KGameSprite> m_arrow1;
    std::shared_ptr<KGameSprite> m_arrow2;
    std::shared_ptr<KGameSprite> m_background;
    int m_tutorialNumber = 0;
    int m_currentStep = 1;
    std::vector<sStep> m_steps;
};

} // namespace TS50
