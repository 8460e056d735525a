/*
 * Runs the town screen: it builds the sprites once, then on every Init picks the continue target,
 * updates the item list and decides on scroll, tutorial and medal. A purchase comes back from
 * KTownItemList through Refresh, which runs Init again, so Init has to bear repetition;
 * m_continueButton, m_scrollShown and m_initialised record what is already done. The item list
 * must be built before ShowTutorial looks for the first item. Scroll and tutorial share
 * m_popupOpen, which closes the list to the player except in the tutorial's buying step.
 */
#include "game/meta/town/KMetastructure.h"

#include "core/render/TDrawState.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/window/TButton.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/assets/GameSounds.h"
#include "game/floor/Lesson.h"
#include "game/framework/GameStrings.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelParts.h"
#include "game/level/KStage.h"
#include "game/meta/town/KJewelButton.h"
#include "game/meta/town/KTownItemList.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/MedalKind.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"
#include "game/ui/KButton.h"

#include <algorithm>
#include <iterator>

namespace TS50 {

namespace {

const char* const kMusic = "audio/music/otherscreens";
const char* const kBackground = "backgrounds/dialogs/metastructure";
const char* const kMoneyPanel = "elements/metastructure/money";
const char* const kStand = "elements/metastructure/stand";
const char* const kTownCrier = "elements/metastructure/towncrier";
const char* const kUpgradesEmblem = "elements/hud/upgrades/metastructure";
const char* const kScrollBackground = "backgrounds/popups/popupoptions";
const char* const kTutorialBackground = "backgrounds/popups/tutorial/popuptutorial1";
const char* const kTutorialArrow = "elements/tutorial/arrow";
const char* const kTutorialFont = "fonts/fontdesignosauritalic.mvec";
const char* const kButtonUp = "buttons/buttonup";
const char* const kButtonOver = "buttons/buttonrollover";
const char* const kButtonDown = "buttons/buttondown";
// The name of the item button in column 0. Jewel numbers start at 2, so no jewel shares it.
const char* const kFirstItem = "0";

constexpr int kArrowDown = 2;
constexpr int kScrollLevels[] = {3, 15, 27, 39, 51};

TVec4 Colour(int r, int g, int b) {
    return TVec4(static_cast<float>(r) / 255.0f, static_cast<float>(g) / 255.0f,
                 static_cast<float>(b) / 255.0f, 1.0f);
}

const TVec4 kLabelColour = Colour(48, 2, 28);
const TVec4 kLabelShadow = Colour(58, 28, 8);

// Falls back to the label itself when the platform, the table or the entry is missing, so the key
// is shown instead of an empty text.
str StringTableText(const str& label) {
    TPlatform* platform = TPlatform::PeekInstance();
    TStringTable* strings = platform ? platform->GetStringTable() : nullptr;
    return strings && strings->HasString(label) ? strings->GetString(label) : label;
}

// The level's pause button, wherever the shown screen keeps it.
void HidePauseButton() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!manager) return;
    // The top modal comes before the screen window, and the search ends at the first pause button
    // found. Either window may be null.
    for (TWindow* tree : {static_cast<TWindow*>(manager->GetTopModal()), manager->GetScreenWindow()}) {
        TWindow* pause = tree ? tree->FindChildWindow("pause", -1) : nullptr;
        if (pause && pause->IsA(TButton::ClassId())) {
            pause->SetShown(false);
            return;
        }
    }
}

void SetOrigin(const std::shared_ptr<KGameSprite>& sprite, const TVec2& origin) {
    if (!sprite) return;
    TDrawState& state = sprite->GetDrawState();
    state.origin = origin;
    state.flags |= TDrawState::kOriginAtPivot;
}

// Returns null, with nothing added, when the sprite cannot be made. The placement is applied once
// the sprite has its parent; a null placement skips that step.
std::shared_ptr<KGameSprite> AddSprite(KEntityDisplay& parent, const char* image, const char* placement) {
    std::shared_ptr<KGameSprite> sprite = CreateSprite(image);
    if (!sprite) return nullptr;
    parent.AddChild(sprite, 0);
    if (placement) sprite->ApplyDrawSpec(placement);
    return sprite;
}

std::shared_ptr<KGameTextSprite> ButtonLabel(const str& text, bool translated) {
    return translated ? CreateTextSprite(text, FontSerif, 34, 1, false, 1, 0, 0, 200, 408, kLabelColour,
                                         kLabelShadow)
                      : CreateTextSpriteFull(text, FontSerif, 34, 5, false, 1, 0, 0, 460, 408, kLabelColour,
                                             kLabelShadow);
}

} // namespace

KMetastructure::KMetastructure(std::weak_ptr<KStage> stage, int player, std::weak_ptr<KGameData> gameData)
    : m_stage(std::move(stage)), m_player(player), m_gameData(std::move(gameData)),
      m_itemList(std::make_shared<KTownItemList>()) {
    // The level is read once, here. A stage that is already gone gives level 0, and the venue is
    // worked out from that.
    const std::shared_ptr<KStage> won = m_stage.lock();
    m_level = won ? won->GetLevelNumber() : 0;
    m_venue = VenueOfLevel(m_level);
}

// The list is shared through GetItemList and may outlive the screen, so it has to forget the
// screen's buttons now.
KMetastructure::~KMetastructure() {
    m_itemList->Clear();
}

// The result shares ownership with the base's pointer but points to this object as a
// KMetastructure, so no second, competing owner arises. It is null when the base has no pointer to
// give.
std::shared_ptr<KMetastructure> KMetastructure::GetSharedScreen() {
    const std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    return self ? std::shared_ptr<KMetastructure>(self, this) : nullptr;
}

// The caller still has to add the button to a parent and then call CreateGraphics, in that order.
std::shared_ptr<KButton> KMetastructure::MakeButton(const char* placement) {
    auto button = std::make_shared<KButton>(kButtonUp, kButtonOver, kButtonDown, str(), str(), false, true,
                                            true, true, true, TVec2(0, 0));
    button->ApplyDrawSpec(placement);
    return button;
}

void KMetastructure::Build() {
    PlayMusic(kMusic);
    HidePauseButton();
    m_background = AddSprite(*this, kBackground, nullptr);
    m_moneyPanel = CreateSprite(kMoneyPanel);
    if (m_moneyPanel) {
        AddChild(m_moneyPanel, 0);
        SetOrigin(m_moneyPanel, TVec2(0, 0));
    }
    m_starsText =
        CreateTextSprite(str::FromInt(KEconomyHandler::GetAvailableStars()), FontSerif, 50, 1, true, 1, 0, 0,
                         400, 408, Colour(50, 3, 25), TVec4(1.0f, 1.0f, 0.23456789f, 1.0f));
    SetOrigin(m_starsText, TVec2(0, 0));
    // Without the panel the counter hangs on the screen itself, so the stars are still shown and
    // the item list still gets a counter to lower.
    if (m_moneyPanel)
        m_moneyPanel->AddChild(m_starsText, 0);
    else
        AddChild(m_starsText, 0);
    m_starsText->ApplyDrawSpec("moneystarstext");
    m_stand = AddSprite(*this, kStand, "mtstruct_stand");
    m_townCrier = AddSprite(*this, kTownCrier, "pos_towncrier");
    m_upgradesEmblem = AddSprite(*this, kUpgradesEmblem, nullptr);
    SetOrigin(m_upgradesEmblem, TVec2(0, -616));

    m_continueButton = MakeButton("mtstr_continue_btn");
    AddChild(m_continueButton, 0);
    m_continueButton->CreateGraphics();
    auto label = ButtonLabel("next", true);
    m_continueButton->AddChild(label, 0);
    label->ApplyDrawSpec("default_btn_txt");
}

void KMetastructure::ChooseContinueTarget() {
    const int next = m_level + 1;
    // The last level is tested first: after level 60, next is 61, which must lead to the closing
    // card even if the venue rule would also name 61 as the start of a further venue.
    if (next == kLastLevel + 1) {
        m_continueTarget = "goEndGameScreen";
    } else if (next == FirstLevelOfVenue(m_venue + 1)) {
        m_continueTarget = "goGameNextVenue";
        // The script's numbers are set when the target is chosen, not when the player clicks, and
        // set again each time Refresh repeats Init.
        if (TWindowScript* script = TWindowManager::PeekScript()) {
            script->SetGlobalNumber("gNextVenueMetamap", 1);
            script->SetGlobalNumber("gFromMetastructure", 1);
        }
    } else {
        m_continueTarget = "goGame";
    }
    const auto transition = KLevelParts::Get().transition;
    const str target = m_continueTarget;
    // The callback keeps copies of the transition and the target and does not refer to the screen.
    // An empty transition makes the click do nothing.
    m_continueButton->SetCallback(KButton::kClicked, [transition, target] {
        if (transition) transition(target);
    });
}

void KMetastructure::Init() {
    // The continue button doubles as the mark that Build has run. ChooseContinueTarget uses it
    // unchecked, so this has to come first.
    if (!m_continueButton) Build();
    ChooseContinueTarget();

    const std::shared_ptr<KMetastructure> self = GetSharedScreen();
    const std::shared_ptr<KGameData> data = m_gameData.lock();
    // On a repeated Init the list updates the buttons it already has. ShowTutorial and IsAllSold
    // below both rely on its result.
    m_itemList->Build(m_venue, self, data ? data->GetEconomyHandler() : nullptr, m_starsText);

    m_scrollPopup.reset();
    m_scrollButton.reset();
    const bool scrollLevel =
        std::find(std::begin(kScrollLevels), std::end(kScrollLevels), m_level) != std::end(kScrollLevels);
    // On level 3 the first Init shows only the scroll and leaves m_initialised false, so the
    // tutorial waits for CloseScrollPopup. On level 6 ShowTutorial is called at once and turns
    // itself down because the level is not the lesson's.
    if (scrollLevel && !m_scrollShown) {
        ShowScroll();
    } else if (!m_initialised) {
        ShowTutorial();
        m_initialised = true;
    }
    m_scrollShown = true;

    // AchieveMedal is asked only when the whole venue is sold, and the pop-up follows only if it
    // returns true. A stage that is gone costs the pop-up, not the call.
    if (m_itemList->IsAllSold() && KGameGlobal::GetInstance()->AchieveMedal(kMedalTownSoldOut, m_venue))
        if (const std::shared_ptr<KStage> stage = m_stage.lock())
            stage->ShowMedalPopup(kMedalTownSoldOut, m_venue);
}

void KMetastructure::ShowScroll() {
    m_scrollPopup = CreateSprite(kScrollBackground);
    // The lines below need a parent for the scroll picture and its button, so another sprite
    // stands in when the background cannot be made.
    if (!m_scrollPopup) m_scrollPopup = CreateSprite(str());
    AddChild(m_scrollPopup, 0);
    m_scrollPopup->ApplyDrawSpec("scroll_dlg_back");
    m_scrollPopup->SetName("scroll");
    AddSprite(*m_scrollPopup, str::Printf("elements/metastructure/venue%d/scroll", m_venue).CStr(),
              "scroll_dlg_back2");
    m_scrollButton = MakeButton("scroll_dlg_btn");
    m_scrollPopup->AddChild(m_scrollButton, 0);
    m_scrollButton->CreateGraphics();
    auto label = ButtonLabel("next", true);
    m_scrollButton->AddChild(label, 0);
    label->ApplyDrawSpec("default_btn_txt");
    // Held weakly because the screen owns the button and the button owns this callback; a shared
    // pointer would close the circle and keep them all alive.
    const std::weak_ptr<KMetastructure> self = GetSharedScreen();
    m_scrollButton->SetCallback(KButton::kPressed, [self] {
        if (const std::shared_ptr<KMetastructure> screen = self.lock()) screen->CloseScrollPopup();
    });
    m_popupOpen = true;
}

// m_scrollButton stays set after the scroll has closed, so the pop-up is tested too; otherwise a
// press at the button's old place would still count as handled.
bool KMetastructure::CloseScrollDialogAt(int x, int y) {
    if (!m_scrollButton || !m_scrollPopup || !m_scrollButton->HitTest(x, y)) return false;
    CloseScrollPopup();
    return true;
}

// m_popupOpen is cleared before ShowTutorial, which may set it again; in the other order a running
// tutorial would lose the flag. A second call finds no pop-up and m_initialised set, and changes
// nothing.
void KMetastructure::CloseScrollPopup() {
    if (m_scrollPopup) {
        RemoveChild(m_scrollPopup);
        m_scrollPopup.reset();
        m_popupOpen = false;
    }
    if (!m_initialised) ShowTutorial();
    m_initialised = true;
}

// Leaves without a pop-up unless this is the lesson's level and the item in column 0 exists
// unsold. The step counter is not reset, so the text is that of the current step, which is 1 at
// first.
void KMetastructure::ShowTutorial() {
    m_tutorialEntity.reset();
    const auto first = std::dynamic_pointer_cast<KJewelButton>(FindChild(kFirstItem, -1));
    // The town's lesson runs in the town after the shop's lesson.
    if (!first || m_level != kLessonShop || first->IsSold()) return;

    m_popupOpen = true;
    m_tutorialPopup =
        std::make_shared<KEntityInput>(str(), 0, true, TVec2(0, 0), std::weak_ptr<KEntityDisplay>());
    AddSprite(*m_tutorialPopup, kTutorialBackground, nullptr);
    // Wrapped as the level's lesson notes are, on the same note.
    m_tutorialText = CreateTextSpriteFull(str(), kTutorialFont, 27, 5, false, 1, 0, 0, kLessonNoteTextWidth,
                                          kLessonNoteTextHeight, Colour(0, 0, 0), kLabelShadow);
    m_tutorialText->ApplyDrawSpec("tutorial_txt_description");
    m_tutorialPopup->AddChild(m_tutorialText, 0);

    m_skipLabel = ButtonLabel("Skip", false);
    m_nextLabel = ButtonLabel("Tutorial", false);
    const std::weak_ptr<KMetastructure> self = GetSharedScreen();
    m_nextButton = MakeButton("right_btn");
    m_nextButton->AddChild(m_nextLabel, 0);
    m_nextLabel->ApplyDrawSpec("default_btn_txt_tuto");
    m_nextButton->SetCallback(KButton::kClicked, [self] {
        if (const std::shared_ptr<KMetastructure> screen = self.lock()) screen->NextTutorialStep();
    });
    m_skipButton = MakeButton("left_btn");
    m_skipButton->AddChild(m_skipLabel, 0);
    m_skipLabel->ApplyDrawSpec("default_btn_txt_tuto");
    m_skipButton->SetCallback(KButton::kClicked, [self] {
        if (const std::shared_ptr<KMetastructure> screen = self.lock()) screen->CloseTutorial();
    });
    m_tutorialPopup->AddChild(m_nextButton, 0);
    m_nextButton->CreateGraphics();
    m_tutorialPopup->AddChild(m_skipButton, 0);
    m_skipButton->CreateGraphics();
    AddChild(m_tutorialPopup, 0);
    SetTutorialText();
}

// Step 1 looks up "tutorial4_1".
void KMetastructure::SetTutorialText() {
    if (m_tutorialText) m_tutorialText->SetText(StringTableText(str::Printf("tutorial4_%d", m_tutorialStep)));
}

// Reached from the next button, from KTownItemList::ConfirmBuy while the tutorial runs, and from
// Refresh. Refresh may call it after the player has skipped the tutorial and bought another item,
// so the pop-up can be null here.
void KMetastructure::NextTutorialStep() {
    ++m_tutorialStep;
    if (m_tutorialStep == kTownStepContinue || m_tutorialStep == kTownStepLast) {
        // One centred button is left from here, and the tutorial can no longer be skipped.
        if (m_nextButton) m_nextButton->ApplyDrawSpec("center_btn");
        if (m_nextLabel) m_nextLabel->SetText("Continue");
        if (m_skipButton) m_skipButton->SetVisible(false);
        if (m_tutorialStep == kTownStepLast) {
            // The buying step put up the arrow and hid the next button; both are undone here so
            // that the player can finish.
            if (m_tutorialArrow) m_tutorialArrow->SetVisible(false);
            if (m_nextButton) m_nextButton->SetVisible(true);
        }
    } else if (m_tutorialStep == kTownStepBuy && m_tutorialPopup) {
        // A purchase takes the place of the next button: KTownItemList::ScreenAllows opens column
        // 0 in this step, and ConfirmBuy moves the tutorial on.
        if (m_nextButton) m_nextButton->SetVisible(false);
        m_tutorialArrow = CreateSpriteFromMap(kTutorialArrow, kArrowDown);
        if (m_tutorialArrow) {
            m_tutorialPopup->AddChild(m_tutorialArrow, 0);
            m_tutorialArrow->ApplyDrawSpec("arrow_meta_tutorial");
        }
    }
    // Going past the last step closes the pop-up instead of asking for a text beyond it.
    if (m_tutorialStep > kTownStepLast)
        CloseTutorial();
    else
        SetTutorialText();
}

// Dropping m_tutorialPopup makes IsTutorialRunning false, and with m_popupOpen cleared the item
// list answers for all columns again.
void KMetastructure::CloseTutorial() {
    m_popupOpen = false;
    if (m_tutorialPopup) RemoveChild(m_tutorialPopup);
    m_tutorialPopup.reset();
}

// When item 0 is bought in the tutorial, Init marks it sold, so the check at the end does not
// advance and ConfirmBuy's own call makes the single step. The counter is set from the economy
// handler, replacing the figure ConfirmBuy worked out itself.
void KMetastructure::Refresh() {
    Init();
    RefreshStarsText();
    if (m_level != kLessonShop) return;
    const auto first = std::dynamic_pointer_cast<KJewelButton>(FindChild(kFirstItem, -1));
    if (first && !first->IsSold()) NextTutorialStep();
}

void KMetastructure::RefreshStarsText() {
    if (m_starsText) m_starsText->SetText(str::FromInt(KEconomyHandler::GetAvailableStars()));
}

bool KMetastructure::OnMouseDown(int x, int y) {
    // The scroll is a picture, not an input entity, so its button is pressed from here.
    const std::shared_ptr<KButton> scrollButton = m_scrollButton;
    // The local copy keeps the button alive during its own press callback, which removes the
    // pop-up that holds it.
    if (m_scrollPopup && scrollButton && scrollButton->OnMouseDown(x, y)) return true;
    return false;
}

// Hides the jewels of the item the pointer has left, but reports the move as not handled.
bool KMetastructure::OnMouseMove(int x, int y) {
    m_itemList->HidePreviousItemJewels();
    return false;
}

} // namespace TS50
