/*
 * Drives a teaching note through a 1-based list of steps read from XML. Load fills the list,
 * ShowPopup builds the note under the tutorial entity, and AdvanceStep then moves it on, both from
 * the next button and when called from outside. A step marked as delayed takes two AdvanceStep
 * calls: one hides the note and lets the level run, the next brings the note back with the
 * following step. Running past the list or skipping leads to End, which resumes the level and
 * drops the note. ShowPopup has to come before AdvanceStep, which does nothing beyond hiding
 * arrows while there is no note.
 */
#include "game/level/KTutorialLustrin.h"

#include "core/base/TTraceLog.h"
#include "game/floor/Lesson.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KTinyXmlAux.h"
#include "game/level/KLevelCustomers.h"
#include "game/level/KLevelPanel.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/level/LevelTexts.h"
#include "game/progress/KGameGlobal.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"
#include "game/ui/KButton.h"

#include <tinyxml.h>

#include <utility>

namespace TS50 {

namespace {

const char* const kShopName = "dynamicshop";
// Serves both as the entity name FindChild looks for and as the name of the frame's draw
// specification.
const char* const kSwapFrame = "swapframe";
const char* const kFirstBackground = "backgrounds/popups/tutorial/popuptutorial1";
const char* const kLaterBackground = "backgrounds/popups/tutorial/popuptutorial2";
const char* const kArrowSheet = "elements/tutorial/arrow";
const char* const kDescriptionFont = "fonts/fontdesignosauritalic.mvec";
const char* const kButtonFont = "fonts/fontquellstoneserifique.mvec";
// Serves both as a step id in the XML and as the text key for the button's label.
const char* const kContinue = "continue";
const TVec4 kBlack(0, 0, 0, 1);
const TVec4 kPlum(48 / 255.0f, 2 / 255.0f, 28 / 255.0f, 1);
const TVec4 kDarkBrown(58 / 255.0f, 28 / 255.0f, 8 / 255.0f, 1);
// Centred both ways.
constexpr int kCentred = 5;
constexpr int kCentredAcross = 1;

bool HasSpec(const str& id) {
    return KDataDrawSpecification::GetInstance()->HasSpecification(id);
}

std::shared_ptr<KTutorial> TutorialEntity() {
    return KTutorial::GetInstance();
}

} // namespace

KTutorialLustrin::KTutorialLustrin(int tutorialNumber, std::weak_ptr<KStage> stage)
    : m_stage(std::move(stage)), m_tutorialNumber(tutorialNumber) {}

KTutorialLustrin::~KTutorialLustrin() = default;

void KTutorialLustrin::Load() {
    Load(m_tutorialNumber);
}

void KTutorialLustrin::Load(int level) {
    // Cleared before reading, so a failed load does not leave the steps of an earlier one. With no
    // steps, the first AdvanceStep goes from step 1 to 2, finds 2 > 0 and ends the tutorial.
    m_steps.clear();
    str name = str::Printf("tutorial%d.xml", level);
    if (level == kBetweenLevels) {
        SetPaused(true);
        name = "tutorialmeta.xml";
        // From here on the text, arrow and lesson checks use this number instead of -1.
        m_tutorialNumber = kLessonTown;
        m_betweenLevels = true;
    }
    const std::shared_ptr<KTinyXmlAux::sDocumentData> document =
        XmlExpandIncludes(kFolder, name, nullptr, true);
    str error;
    if (!document || XmlGetLoadError(*document, error) || !document->root) {
        TraceLog(str("The step tutorial has no steps: ") + (error.IsEmpty() ? name : error));
        return;
    }
    // Document order is step order: the first element is step 1. Only a nextDelay of exactly 1
    // marks a step as delayed.
    for (const TiXmlElement* step = document->root->FirstChildElement("step"); step;
         step = step->NextSiblingElement("step"))
        m_steps.push_back({XmlGetChildText(step, "id", str()), XmlGetChildInt(step, "nextDelay", 0, 0) == 1});
}

str KTutorialLustrin::GetCurrentStepId() const {
    // Steps count from 1, the vector from 0. The check also covers the -1 that End sets and a step
    // beyond the list, both of which give an empty id.
    if (m_currentStep < 1 || m_currentStep > static_cast<int>(m_steps.size())) return str();
    return m_steps[m_currentStep - 1].id;
}

std::shared_ptr<KEntityDisplay> KTutorialLustrin::GetPopup() const {
    return m_popup;
}

void KTutorialLustrin::SetPaused(bool paused) {
    SetGamePaused(TutorialEntity(), paused);
}

// Peeks, so that looking for the shop does not create a tutorial entity.
std::shared_ptr<KEntityDisplay> KTutorialLustrin::FindShop() const {
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    return tutorial ? tutorial->FindChild(kShopName, -1) : nullptr;
}

// The button comes back unattached; callers add it to a parent and then call CreateGraphics. The
// label is handed out separately so that its text can be changed later, as AdvanceStep does for
// the next button.
std::shared_ptr<KButton> KTutorialLustrin::MakeButton(const str& labelKey,
                                                      std::shared_ptr<KGameTextSprite>& label) {
    auto button =
        std::make_shared<KButton>("buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown", str(),
                                  str(), false, true, true, true, true, TVec2(0, 0));
    label = CreateTextSprite(labelKey, kButtonFont, 34, kCentredAcross, false, 1, 0, 0, 200, 408, kPlum,
                             kDarkBrown);
    label->ApplyDrawSpec("default_btn_txt");
    button->AddChild(label, 0);
    return button;
}

void KTutorialLustrin::Skip() {
    if (m_tutorialNumber == kLessonShop)
        SkipInShop(false);
    else
        End(false);
}

void KTutorialLustrin::ShowPopup() {
    const std::shared_ptr<KTutorial> tutorial = TutorialEntity();
    // Must come before SetPaused, which acts on whatever game entity the tutorial holds at that
    // moment.
    tutorial->SetGameEntity(m_stage.lock());
    if (m_tutorialNumber != kLessonShop) SetPaused(true);
    // A second call (the shop opening the lesson again) replaces the note.
    if (m_popup) tutorial->RemoveChildLater(m_popup);

    m_popup = std::make_shared<KEntityInput>(str(), 0, true, TVec2(0, 0), std::weak_ptr<KEntityDisplay>());
    m_background = CreateSprite(kFirstBackground);
    // An empty sprite stands in when the picture cannot be made, so the note always has a
    // background to attach and to swap later.
    if (!m_background) m_background = std::make_shared<KGameSprite>();
    m_popup->AddChild(m_background, 0);

    m_description = CreateTextSpriteFull(str(), kDescriptionFont, 27, kCentred, false, 1, 0, 0,
                                         kLessonNoteTextWidth, kLessonNoteTextHeight, kBlack, kDarkBrown);
    m_popup->AddChild(m_description, 0);
    m_description->ApplyDrawSpec("tutorial_txt_description");
    ShowStepContent();

    // The callbacks hold the tutorial weakly: it owns the buttons, so a strong pointer in their
    // callbacks would be a cycle that keeps both alive.
    const std::weak_ptr<KTutorialLustrin> self =
        std::static_pointer_cast<KTutorialLustrin>(KEntityDisplay::GetSharedThis());
    m_nextButton = MakeButton("tutorial", m_nextLabel);
    m_popup->AddChild(m_nextButton, 0);
    m_nextButton->CreateGraphics();
    m_nextButton->SetCallback(KButton::kClicked, [self] {
        if (const std::shared_ptr<KTutorialLustrin> steps = self.lock()) steps->AdvanceStep();
    });
    m_nextButton->ApplyDrawSpec("right_btn");

    m_skipButton = MakeButton("skip", m_skipLabel);
    m_popup->AddChild(m_skipButton, 0);
    m_skipButton->CreateGraphics();
    m_skipButton->SetCallback(KButton::kClicked, [self] {
        if (const std::shared_ptr<KTutorialLustrin> steps = self.lock()) steps->Skip();
    });
    m_skipButton->ApplyDrawSpec("left_btn");

    // Only an arrow made here starts hidden: the step's own arrow, made just above, shows.
    for (std::shared_ptr<KGameSprite>* arrow : {&m_arrow1, &m_arrow2}) {
        if (!*arrow) {
            *arrow = std::make_shared<KGameSprite>();
            (*arrow)->SetVisible(false);
        }
        // ShowStepContent attaches the arrows it makes, so only those still without a parent are
        // added here.
        if (!(*arrow)->GetParent()) m_popup->AddChild(*arrow, 0);
    }

    tutorial->AddChild(m_popup, m_tutorialNumber == kLessonShop ? 1 : 0);
    m_popup->ApplyDrawSpec("tutorial_box");
    // The shop lesson has its own box for each step, applied over the general one: tutorial number
    // 3 at step 1 uses "tutorial3_box1".
    if (m_tutorialNumber == kLessonShop)
        m_popup->ApplyDrawSpec(str::Printf("tutorial%d_box%d", m_tutorialNumber, m_currentStep));
}

void KTutorialLustrin::ShowStepContent() {
    // These two lessons have their texts and arrows stored under each other's number, so the
    // numbers are exchanged for the keys only; the step file and the lesson checks keep
    // m_tutorialNumber.
    const int content = m_tutorialNumber == kLessonSafe   ? kLessonSwap
                        : m_tutorialNumber == kLessonSwap ? kLessonSafe
                                                          : m_tutorialNumber;
    const str key = str::Printf("tutorial%d_%d", content, m_currentStep);
    if (m_description) m_description->SetText(LevelText(key));
    if (m_popup) m_popup->ApplyDrawSpec(HasSpec(key) ? key : str("tutorial_box"));
    int number = 1;
    for (std::shared_ptr<KGameSprite>* arrow : {&m_arrow1, &m_arrow2}) {
        // For content 1 at step 2 the keys are "arrow1_1_2" and "arrow2_1_2". The number goes up
        // before the check below, so the second arrow keeps its 2 even when the first has no
        // specification. An arrow without one is left as it was, which after AdvanceStep means
        // hidden.
        const str arrowKey = str::Printf("arrow%d_%d_%d", number++, content, m_currentStep);
        if (!HasSpec(arrowKey)) continue;
        // The same key names both the arrow's draw specification and the global that holds its
        // frame in the sheet.
        const int frame = KGameGlobal::GetInstance()->GetGlobalInt(arrowKey, 0);
        std::shared_ptr<KGameSprite> replacement = CreateSpriteFromMap(kArrowSheet, frame);
        if (!replacement) replacement = std::make_shared<KGameSprite>();
        if (*arrow)
            if (const std::shared_ptr<KEntityDisplay> parent = (*arrow)->GetParent())
                parent->RemoveChild(*arrow);
        *arrow = replacement;
        if (m_popup) m_popup->AddChild(replacement, 0);
        replacement->ApplyDrawSpec(arrowKey);
        replacement->SetVisible(true);
    }
}

void KTutorialLustrin::AdvanceStep() {
    // Once the note has been set aside in the shop, steps stand still for as long as the shop
    // holds the level paused.
    if (m_shopMode) {
        const auto shop = std::dynamic_pointer_cast<KLevelPanel>(FindShop());
        if (shop && shop->HoldsLevelPaused()) return;
    }
    // Hidden on both paths below; ShowStepContent makes fresh, visible arrows for a step that has
    // them.
    for (const std::shared_ptr<KGameSprite>& arrow : {m_arrow1, m_arrow2})
        if (arrow) arrow->SetVisible(false);
    if (!m_popup) return;

    const bool delayed = m_currentStep >= 1 && m_currentStep <= static_cast<int>(m_steps.size()) &&
                         m_steps[m_currentStep - 1].delay;
    // First call of a delayed step: at step 2 the level resumes, the note hides and the step stays
    // 2. The second call finds m_waiting set, falls through and shows step 3. With "click_cabinet"
    // at step 2 the count is already 3 while waiting, so the second call shows step 4.
    if (delayed && !m_waiting) {
        m_waiting = true;
        SetPaused(false);
        m_popup->SetVisible(false);
        // The cabinet the player is sent to already answers the step after it.
        if (GetCurrentStepId() == str("click_cabinet")) ++m_currentStep;
        return;
    }
    m_waiting = false;
    m_popup->SetVisible(true);
    if (m_nextButton) m_nextButton->SetInputEnabled(true);
    if (m_skipButton) m_skipButton->SetInputEnabled(true);
    CreateSkipButton();
    // The separate skip button stands for both from now on: one "Skip" on the screen.
    if (m_skipButton) m_skipButton->SetVisible(false);
    // Only the picture is exchanged; the background entity keeps its place in the note.
    if (const std::shared_ptr<KGameSprite> later = CreateSprite(kLaterBackground))
        if (m_background) m_background->SetSprite(later->GetSprite());
    ++m_currentStep;

    const int count = static_cast<int>(m_steps.size());
    // Level 1 never shows its last entry.
    if (m_currentStep > count || (m_tutorialNumber == kLessonServing && m_currentStep == count)) {
        End(false);
        return;
    }
    ShowStepContent();
    // Hidden by default, because the player's action is what ends an ordinary step; the branch
    // below brings it back where a click is needed.
    if (m_nextButton) m_nextButton->SetVisible(false);

    // In the serving lesson the last step shown also gets the continue button. With 6 entries that
    // is step 5, and its click reaches step 6, which ends the tutorial above.
    const bool continueStep = GetCurrentStepId() == str(kContinue) ||
                              (m_tutorialNumber == kLessonServing && m_currentStep == count - 1);
    if (continueStep) {
        SetPaused(true);
        if (m_skipButton) m_skipButton->SetVisible(false);
        if (m_nextLabel) m_nextLabel->SetText(LevelText(kContinue));
        if (m_nextButton) {
            m_nextButton->ApplyDrawSpec("center_btn");
            m_nextButton->SetVisible(true);
        }
    } else if (m_tutorialNumber != kLessonServing) {
        if (m_skipButton) m_skipButton->SetVisible(false);
        SetPaused(false);
    }
    // Comes after the branches above because they may have resumed the level, while the shop
    // lesson keeps it paused on every step shown here.
    if (m_tutorialNumber == kLessonShop) SetPaused(true);
    if (m_tutorialNumber == kLessonSwap) ShowSwapLesson(GetCurrentStepId() == str("drag_customer"));
}

void KTutorialLustrin::ShowSwapLesson(bool show) {
    if (!m_popup) return;
    if (!show) {
        if (const std::shared_ptr<KEntityDisplay> frame = m_popup->FindChild(kSwapFrame, 2))
            m_popup->RemoveChild(frame);
        // Whether the frame shows depends on the step's id, but the description's place without it
        // depends on the step's number.
        if (m_description)
            m_description->ApplyDrawSpec(m_currentStep == kSwapStepDrag ? "tutorial_txt_description4"
                                                                        : "tutorial_txt_description");
        return;
    }
    std::shared_ptr<KGameSprite> frame = CreateSprite("elements/tutorial/swapframe");
    if (!frame) frame = std::make_shared<KGameSprite>();
    m_popup->AddChild(frame, 0);
    // The name is what lets the removal above and ShowTryAgain find the frame again.
    frame->SetName(kSwapFrame);
    frame->ApplyDrawSpec(kSwapFrame);
    if (m_description) m_description->ApplyDrawSpec("tutorial_txt_description2");
    const char* const texts[] = {"1.Drag", "2.Swap", "3.Release"};
    for (int i = 0; i < 3; ++i) {
        const std::shared_ptr<KGameTextSprite> text = CreateTextSpriteFull(
            texts[i], kDescriptionFont, 27, kCentred, false, 1, 0, 0, 100, 50, kBlack, kBlack);
        frame->AddChild(text, 0);
        text->ApplyDrawSpec(str::Printf("swaptext%d", i + 1));
    }
}

void KTutorialLustrin::CreateSkipButton() {
    // AdvanceStep calls this on each step change, so an existing button is kept. It hangs under
    // the tutorial entity, not the note, and so stays on screen while a delayed step hides the
    // note.
    if (m_separateSkipButton) return;
    std::shared_ptr<KGameTextSprite> label;
    m_separateSkipButton = MakeButton("skip", label);
    const std::weak_ptr<KTutorialLustrin> self =
        std::static_pointer_cast<KTutorialLustrin>(KEntityDisplay::GetSharedThis());
    m_separateSkipButton->SetCallback(KButton::kClicked, [self] {
        if (const std::shared_ptr<KTutorialLustrin> steps = self.lock()) steps->Skip();
    });
    TutorialEntity()->AddChild(m_separateSkipButton, 0);
    m_separateSkipButton->CreateGraphics();
    m_separateSkipButton->ApplyDrawSpec("tuto_skip_btn");
}

void KTutorialLustrin::SkipInShop(bool show) {
    const auto shop = std::dynamic_pointer_cast<KLevelPanel>(FindShop());
    if (!shop) {
        End(false);
        return;
    }
    shop->RefreshBarCounts();
    // The note is only set aside when the shop part is reported finished and, in the shop lesson,
    // the shop still holds the level paused. In any other case skipping ends the tutorial.
    if ((!shop->HoldsLevelPaused() && m_tutorialNumber == kLessonShop) || !m_shopDone) {
        End(false);
        return;
    }
    if (m_popup) m_popup->SetVisible(show);
    if (m_nextButton) m_nextButton->SetInputEnabled(show);
    if (m_skipButton) m_skipButton->SetInputEnabled(show);
    m_shopMode = true;
}

// The argument is ignored: finishing and skipping clean up alike.
void KTutorialLustrin::End(bool) {
    SetPaused(false);
    m_active = false;
    // Lies outside the 1-based range, so GetCurrentStepId returns an empty id from now on.
    m_currentStep = -1;
    m_waiting = false;
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    // A button of the note may be running its own click: everything goes after the tutorial's pass.
    if (m_separateSkipButton && tutorial) tutorial->RemoveChildLater(m_separateSkipButton);
    m_separateSkipButton.reset();
    if (m_popup) {
        if (tutorial) tutorial->RemoveChildLater(m_popup);
        // The removal waits for the end of the pass, so the note is hidden at once.
        m_popup->SetVisible(false);
        m_popup.reset();
        m_nextButton.reset();
        m_skipButton.reset();
        m_nextLabel.reset();
        m_skipLabel.reset();
        m_description.reset();
        m_arrow1.reset();
        m_arrow2.reset();
        m_background.reset();
    }
    const std::shared_ptr<KStage> stage = m_stage.lock();
    if (stage && stage->GetCustomerHandler()) stage->GetCustomerHandler()->UnfreezePatience();
    if (m_tutorialNumber == kLessonShop)
        if (const auto shop = std::dynamic_pointer_cast<KLevelPanel>(FindShop())) shop->RefreshBarCounts();
}

void KTutorialLustrin::ShowTryAgain() {
    // The flag is set even when no note is up, and nothing here clears it.
    if (m_tryAgainShown) return;
    m_tryAgainShown = true;
    if (m_popup)
        if (const std::shared_ptr<KEntityDisplay> frame = m_popup->FindChild(kSwapFrame, 2)) {
            frame->ApplyDrawSpec("swapframe2");
            frame->SetName(kSwapFrame);
        }
    if (m_description) {
        // Replaces the step's text until ShowStepContent writes the next one.
        m_description->SetText("ups..! Try Again...");
        m_description->ApplyDrawSpec("tutorial_txt_description3");
    }
}

} // namespace TS50
