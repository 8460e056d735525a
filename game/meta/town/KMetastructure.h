#pragma once

#include "game/level/KLevelPanel.h"

#include <memory>

namespace TS50 {

class KButton;
class KGameData;
class KGameSprite;
class KGameTextSprite;
class KStage;
class KTownItemList;

// The town between levels ("metastructure"), opened over the game window after every won level
// whose number is a multiple of 3: an evening street with the stars counter, the market stand that
// fills with what the player bought, the town crier and the continue button, over the venue's item
// list (KTownItemList). The crier's scroll greets the first visit of each venue (levels 3, 15, 27,
// 39 and 51); a four-step tutorial runs on level 3 until the first item is bought; all nine items
// of a venue sold earn the venue's medal 3. Continue leads to the next level, the next venue's map
// or, after level 60, the closing card.
class KMetastructure : public KLevelPanel {
public:
    KMetastructure(std::weak_ptr<KStage> stage, int player, std::weak_ptr<KGameData> gameData);
    ~KMetastructure() override;

    // Builds the screen the first time; every time, chooses where continue leads and brings the item
    // list and the medal up to date.
    void Init() override;
    // After a purchase.
    void Refresh();
    void RefreshStarsText();
    void NextTutorialStep();
    void CloseTutorial();
    void ShowTutorial();
    void CloseScrollPopup();
    // A press on the scroll dialog's button closes it.
    bool CloseScrollDialogAt(int x, int y) override;

    // Always empty: the town's tutorial needs no entity of its own.
    std::shared_ptr<KEntityUpdate> GetTutorialEntity() const override { return m_tutorialEntity; }

    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;

    int GetVenue() const { return m_venue; }
    int GetLevel() const { return m_level; }
    int GetPlayer() const { return m_player; }
    // A scroll or the tutorial is on screen.
    bool IsPopupOpen() const { return m_popupOpen; }
    bool IsTutorialRunning() const { return static_cast<bool>(m_tutorialPopup); }
    int GetTutorialStep() const { return m_tutorialStep; }
    // "goGame", "goGameNextVenue" or "goEndGameScreen".
    const str& GetContinueTarget() const { return m_continueTarget; }

    const std::shared_ptr<KTownItemList>& GetItemList() const { return m_itemList; }
    const std::shared_ptr<KButton>& GetContinueButton() const { return m_continueButton; }
    const std::shared_ptr<KButton>& GetScrollButton() const { return m_scrollButton; }
    const std::shared_ptr<KGameSprite>& GetScrollPopup() const { return m_scrollPopup; }
    const std::shared_ptr<KGameTextSprite>& GetStarsText() const { return m_starsText; }
    const std::shared_ptr<KEntityInput>& GetTutorialPopup() const { return m_tutorialPopup; }
    const std::shared_ptr<KButton>& GetNextButton() const { return m_nextButton; }
    const std::shared_ptr<KButton>& GetSkipButton() const { return m_skipButton; }
    const std::shared_ptr<KGameTextSprite>& GetTutorialText() const { return m_tutorialText; }
    const std::shared_ptr<KGameSprite>& GetTutorialArrow() const { return m_tutorialArrow; }

private:
    std::shared_ptr<KMetastructure> GetSharedScreen();
    void Build();
    void ChooseContinueTarget();
    void ShowScroll();
    // A button with the pop-up's three pictures and a label, placed by its specifications.
    std::shared_ptr<KButton> MakeButton(const char* placement);
    void SetTutorialText();

    std::weak_ptr<KStage> m_stage;
    int m_venue;
    int m_level;
    int m_player;
    std::shared_ptr<KButton> m_continueButton;
    std::shared_ptr<KButton> m_scrollButton;
    std::weak_ptr<KGameData> m_gameData;
    std::shared_ptr<KGameTextSprite> m_starsText;
    std::shared_ptr<KGameSprite> m_upgradesEmblem;
    std::shared_ptr<KGameSprite> m_background;
    std::shared_ptr<KGameSprite> m_moneyPanel;
    std::shared_ptr<KGameSprite> m_stand;
    std::shared_ptr<KGameSprite> m_tutorialArrow;
    std::shared_ptr<KGameSprite> m_scrollPopup;
    std::shared_ptr<KGameSprite> m_townCrier;
    std::shared_ptr<KEntityUpdate> m_tutorialEntity;
    bool m_popupOpen = false;
    bool m_initialised = false;
    bool m_scrollShown = false;
    std::shared_ptr<KEntityInput> m_tutorialPopup;
    std::shared_ptr<KGameTextSprite> m_tutorialText;
    std::shared_ptr<KGameTextSprite> m_skipLabel;
    std::shared_ptr<KGameTextSprite> m_nextLabel;
    std::shared_ptr<KButton> m_nextButton;
    std::shared_ptr<KButton> m_skipButton;
    int m_tutorialStep = 1;

    std::shared_ptr<KTownItemList> m_itemList;
    str m_continueTarget;
};

} // namespace TS50
