/*
 * Reads tutorial states from XML, builds pop-ups with texts, buttons and arrows for them, and
 * moves between states when a button, a timer or a caller fires a transition. ShowPopup, HidePopup
 * and GoToState share the state records, the current state's id and the names of the last two
 * pop-ups shown, and they pause or resume the game as the records ask. Functions must be
 * registered before Load, because a button copies its function while it is being built. The mouse
 * dispatchers stand in front of the children: during a lesson step they swallow presses that hit
 * neither the step's target nor an exempted control.
 */
#include "game/level/KTutorial.h"

#include "core/base/TTraceLog.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KShadow.h"
#include "game/floor/Lesson.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KGameState.h"
#include "game/framework/KTinyXmlAux.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelPanel.h"
#include "game/level/KLevelPlayer.h"
#include "game/level/KReplay.h"
#include "game/level/KStage.h"
#include "game/level/KTutorialLustrin.h"
#include "game/level/LevelTexts.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/UpgradeItem.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"
#include "game/ui/KButton.h"
#include "game/ui/KPopUpTutorial.h"

#include <string>
#include <utility>

namespace TS50 {

namespace {

std::shared_ptr<KTutorial> gTutorial;
const char* const kShopName = "dynamicshop";
const char* const kBetweenLevelsName = "metastructure";
const char* const kNextEvent = "next";
const char* const kEditPopup = "editPopUp";
const char* const kTitleLabel = "TITLE_TUTORIAL";
const TVec4 kPlum(48 / 255.0f, 2 / 255.0f, 28 / 255.0f, 1.0f);
const TVec4 kDarkBrown(58 / 255.0f, 28 / 255.0f, 8 / 255.0f, 1.0f);

// The alignment flags a text's "flags" element may hold.
const struct {
    const char* name;
    int value;
} kAlignmentFlags[] = {{"kHAlignLeft", 0},   {"kHAlignCenter", 1}, {"kHAlignRight", 2}, {"kVAlignTop", 0},
                       {"kVAlignCenter", 4}, {"kVAlignBottom", 8}, {"kNoWrap", 16}};

// A flag is set when it is present and empty, or holds the given kind of integer.
bool FlagSet(const TiXmlElement* element, bool anyNonZero) {
    if (!element) return false;
    const char* text = element->GetText();
    if (!text || !*text) return true;
    const int value = str(text).ToInt();
    // Alignment flags accept a value such as 2, while the state flags read through StateFlag need
    // exactly 1.
    return anyNonZero ? value != 0 : value == 1;
}

bool StateFlag(const TiXmlElement& state, const char* name) {
    return FlagSet(state.FirstChildElement(name), false);
}

// "location" with its "x" and "y"; (0, 0) when absent.
TVec2 ReadLocation(const TiXmlElement& element) {
    const TiXmlElement* location = element.FirstChildElement("location");
    if (!location) return TVec2(0, 0);
    return TVec2(static_cast<float>(XmlGetChildInt(location, "x", 0, 0)),
                 static_cast<float>(XmlGetChildInt(location, "y", 0, 0)));
}

// "r,g,b,a" in 0..255 as a float colour; what follows a fourth comma is ignored and missing
// numbers read 0.
TVec4 ParseColour(const str& text) {
    const std::string all = text.CStr();
    TVec4 colour;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        const size_t comma = all.find(',', start);
        // With no further comma, npos less start still exceeds what is left, so substr takes the
        // rest. "255,128" yields "255", then "128", and the break ends the loop after two
        // components.
        const std::string piece = start <= all.size() ? all.substr(start, comma - start) : std::string();
        colour[i] = static_cast<float>(str(piece.c_str()).ToInt()) / 255.0f;
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return colour;
}

int AlignmentFlags(const TiXmlElement* flags) {
    int value = 0;
    if (!flags) return value;
    // Values are summed: kHAlignCenter with kVAlignCenter gives 1 + 4 = 5. List each flag once,
    // since kHAlignCenter twice would give 2, the value of kHAlignRight. Unknown names add
    // nothing.
    for (const TiXmlElement* flag = flags->FirstChildElement(); flag; flag = flag->NextSiblingElement())
        for (const auto& known : kAlignmentFlags)
            if (std::string(flag->Value()) == known.name && FlagSet(flag, true)) value += known.value;
    return value;
}

} // namespace

KTutorial::KTutorial() : KEntityInput(str(), 0, true, TVec2(0, 0), {}), m_currentState(kTutorialIdle) {}

KTutorial::~KTutorial() = default;

std::shared_ptr<KTutorial> KTutorial::GetInstance() {
    if (!gTutorial) gTutorial = std::make_shared<KTutorial>();
    return gTutorial;
}

// Unlike GetInstance this creates nothing, so the result is empty before the first GetInstance and
// after DestroyInstance.
std::shared_ptr<KTutorial> KTutorial::PeekInstance() {
    return gTutorial;
}

void KTutorial::DestroyInstance() {
    // Drops just this reference; another holder keeps the old object alive, while the next
    // GetInstance makes a new one without states.
    gTutorial.reset();
}

std::shared_ptr<KTutorial> KTutorial::GetSharedTutorial() {
    const std::shared_ptr<KEntityDisplay> self = KEntityDisplay::GetSharedThis();
    // The aliasing constructor shares ownership with the entity pointer but points at this object
    // as a KTutorial, so no cast is needed.
    return self ? std::shared_ptr<KTutorial>(self, this) : nullptr;
}

void KTutorial::Load() {
    // Cleared before reading, so a failed load leaves no states at all. Records added by AddPopup
    // go too and must be added after Load.
    m_states.clear();
    const std::shared_ptr<KTinyXmlAux::sDocumentData> document =
        XmlExpandIncludes(kFolder, kFileName, nullptr, true);
    str error;
    // Without a document the error text is still empty, and the log falls back to the file name.
    if (!document || XmlGetLoadError(*document, error) || !document->root) {
        TraceLog(str("The tutorial has no states: ") + (error.IsEmpty() ? str(kFileName) : error));
        return;
    }
    const TiXmlElement* tutorial = document->root->FirstChildElement("tutorial");
    if (!tutorial) return;
    for (const TiXmlElement* state = tutorial->FirstChildElement("state"); state;
         state = state->NextSiblingElement("state")) {
        auto record = std::make_shared<sStateData>();
        const str id = XmlGetAttributeStr(state, "id", str());
        // Must be read before BuildPopup, which places the pop-up by it when the state has no
        // "drawSpec".
        record->location = ReadLocation(*state);
        record->clickOk = StateFlag(*state, "clickOk");
        record->pauseGame = StateFlag(*state, "pauseGame");
        record->overNext = StateFlag(*state, "overNext");
        record->anyClickNext = StateFlag(*state, "anyClickNext");
        record->disableInput = StateFlag(*state, "disableInput");
        record->showTime = XmlGetChildInt(state, "timeToShow", 0, 0);
        // Spelled as the files spell it.
        if (const TiXmlElement* transitions = state->FirstChildElement("transitons"))
            for (const TiXmlElement* transition = transitions->FirstChildElement(); transition;
                 transition = transition->NextSiblingElement()) {
                // Null for an element without text. It is stored as an empty target, which
                // FireTransition treats as no transition.
                const char* text = transition->GetText();
                record->transitions.emplace(XmlGetAttributeStr(transition, "stym", str()),
                                            str(text ? text : ""));
            }
        // Comes before CreateArrows, which attaches the arrows to the pop-up and needs its final
        // position.
        BuildPopup(*state, id, *record);
        CreateArrows(*state, *record);
        // emplace keeps the first record when an id occurs twice, whereas AddPopup replaces an
        // existing one.
        m_states.emplace(id, record);
    }
}

void KTutorial::BuildPopup(const TiXmlElement& state, const str& id, sStateData& record) {
    const TiXmlElement* data = state.FirstChildElement("popupdata");
    // A state without "popupdata" is still valid: its record has no pop-up, and ShowPopup returns
    // null for it.
    if (!data) return;
    auto popup = std::make_shared<KPopUpTutorial>(XmlGetChildText(data, "background", str()),
                                                  !(id == str(kEditPopup)), -1);
    // A lower-case copy names the entity, while the record and the callbacks keep the id as
    // written. Look states up by the original spelling.
    str name = id;
    popup->SetName(name.ToLower());
    popup->Show();
    for (const TiXmlElement* text = data->FirstChildElement("text"); text;
         text = text->NextSiblingElement("text"))
        popup->AddChild(CreateText(text, id, kPlum), 0);
    // Weak, because the tutorial owns the pop-up, which owns the buttons and their callbacks; a
    // strong pointer would close a cycle and keep them all alive.
    const std::weak_ptr<KTutorial> self = GetSharedTutorial();
    for (const TiXmlElement* element = data->FirstChildElement("button"); element;
         element = element->NextSiblingElement("button")) {
        const std::shared_ptr<KButton> button = CreateButton(*element);
        const str transition = XmlGetChildText(element, "transition", str());
        // "next" goes through HidePopup, which removes the pop-up and also fires the "next"
        // transition if this state is the current one. Other transitions are fired directly.
        if (transition == str(kNextEvent))
            button->SetCallback(KButton::kClicked, [self, id] {
                if (const std::shared_ptr<KTutorial> tutorial = self.lock()) tutorial->HidePopup(id);
            });
        else if (!transition.IsEmpty())
            button->SetCallback(KButton::kClicked, [self, transition] {
                if (const std::shared_ptr<KTutorial> tutorial = self.lock())
                    tutorial->FireTransition(transition);
            });
        popup->AddChild(button, 0);
        button->CreateGraphics();
    }
    // A draw specification takes precedence; "location" is the fallback.
    const str drawSpec = XmlGetAttributeStr(&state, "drawSpec", str());
    if (!drawSpec.IsEmpty())
        popup->ApplyDrawSpec(drawSpec);
    else
        popup->SetPosition(record.location);
    record.popup = popup;
}

std::shared_ptr<KGameTextSprite> KTutorial::CreateText(const TiXmlElement* element, const str& keyPrefix,
                                                       const TVec4& defaultColour) {
    const str font = XmlGetChildText(element, "font", str());
    const str colourText = XmlGetChildText(element, "color", str());
    const int size = XmlGetChildInt(element, "size", 0, 0);
    const TVec2 location = element ? ReadLocation(*element) : TVec2(0, 0);
    // A text without a box lays out in none.
    const TiXmlElement* box = element ? element->FirstChildElement("sizeRect") : nullptr;
    const int width = box ? XmlGetChildInt(box, "w", 0, 0) : 0;
    const int height = box ? XmlGetChildInt(box, "h", 0, 0) : 0;
    const str label = XmlGetChildText(element, "label", str());
    const int flags = AlignmentFlags(element ? element->FirstChildElement("flags") : nullptr);
    // Keys are the state's id joined to the label, so id "intro" with label "TEXT" looks up
    // "introTEXT". The title label is used without the prefix, so the states share one title.
    const str key = label == str(kTitleLabel) ? label : keyPrefix + label;
    const TVec4 colour = colourText.IsEmpty() ? defaultColour : ParseColour(colourText);

    std::shared_ptr<KGameTextSprite> text;
    // An alpha of -255 in the file becomes -1.0 here. Together with an empty key it selects an
    // empty text in the default plum instead of the parsed colour.
    if (colour.w == -1.0f && key.IsEmpty())
        text =
            CreateTextSpriteFull(str(), font, size, flags, false, 1, 0, 0, width, height, kPlum, kDarkBrown);
    else
        text = CreateTextSprite(key, font, size, flags, false, 1, 0, 0, width, height, colour, kDarkBrown);
    const str drawSpec = XmlGetAttributeStr(element, "drawSpec", str());
    if (!drawSpec.IsEmpty())
        text->ApplyDrawSpec(drawSpec);
    else
        text->SetPosition(location);
    return text;
}

std::shared_ptr<KButton> KTutorial::CreateButton(const TiXmlElement& element) {
    const TiXmlElement* graphics = element.FirstChildElement("graphics");
    auto button = std::make_shared<KButton>(
        XmlGetChildText(graphics, "normal", str()), XmlGetChildText(graphics, "rollOver", str()),
        XmlGetChildText(graphics, "press", str()), str(), str(), false, true, true, true, true, TVec2(0, 0));
    button->SetPosition(ReadLocation(element));
    if (const TiXmlElement* label = element.FirstChildElement("label"))
        if (const TiXmlElement* textElement = label->FirstChildElement("text")) {
            // The empty prefix leaves the key without a state id. The text made from it is then
            // replaced by the one looked up from the label's "name", so "text" supplies mainly
            // font, size, colour and placement.
            const std::shared_ptr<KGameTextSprite> text = CreateText(textElement, str(), kPlum);
            text->SetText(LevelText(XmlGetChildText(label, "name", str())));
            button->AddChild(text, 5);
        }
    const str drawSpec = XmlGetAttributeStr(&element, "drawSpec", str());
    // The button is named after its draw specification, and the name is empty when it has none.
    // Applying the specification after SetPosition lets it override "location".
    button->SetName(drawSpec);
    if (!drawSpec.IsEmpty()) button->ApplyDrawSpec(drawSpec);
    // GetFunction returns a copy, so a function registered later under this id does not reach the
    // button, and an id unknown by now yields an empty function.
    if (const TiXmlElement* function = element.FirstChildElement("function"))
        button->SetCallback(KButton::kClicked, GetFunction(XmlGetAttributeStr(function, "id", str())));
    return button;
}

void KTutorial::CreateArrows(const TiXmlElement& state, sStateData& record) {
    const TiXmlElement* arrows = state.FirstChildElement("arrows");
    // Arrows are children of the pop-up, so a state without one gets none.
    if (!arrows || !record.popup) return;
    for (const TiXmlElement* arrow = arrows->FirstChildElement(); arrow;
         arrow = arrow->NextSiblingElement()) {
        const TVec2 location = ReadLocation(*arrow);
        // The id completes the picture's name: "Left" gives "tutorial/arrowLeft".
        const std::shared_ptr<KGameSprite> sprite =
            CreateSprite(str("tutorial/arrow") + XmlGetAttributeStr(arrow, "id", str()));
        if (!sprite) continue;
        record.popup->AddChild(sprite, 0);
        const str drawSpec = XmlGetAttributeStr(arrow, "drawSpec", str());
        // The file gives an arrow's location in the same coordinates as the pop-up's, but a child
        // is placed relative to its parent. A pop-up at (300, 200) and an arrow at (340, 180) give
        // (40, -20).
        if (!drawSpec.IsEmpty())
            sprite->ApplyDrawSpec(drawSpec);
        else
            sprite->SetPosition(location - record.popup->GetPosition());
    }
}

void KTutorial::RegisterFunction(const str& name, Function function) {
    // Replaces an earlier function of the same name for later lookups; buttons already built keep
    // their old copy.
    m_functions[name] = std::move(function);
}

KTutorial::Function KTutorial::GetFunction(const str& name) const {
    const auto found = m_functions.find(name);
    return found == m_functions.end() ? Function() : found->second;
}

bool KTutorial::CallFunction(const str& name) const {
    // A copy: the function may register another under its own name.
    const Function function = GetFunction(name);
    if (!function) return false;
    function();
    return true;
}

std::shared_ptr<KTutorial::sStateData> KTutorial::GetStateData(const str& id) const {
    const auto found = m_states.find(id);
    return found == m_states.end() ? nullptr : found->second;
}

// Returns the pop-up only if it is a KPopUpTutorial that has a shadow, so callers may use
// GetShadow() unchecked. Pop-ups of other types added through AddPopup give null.
std::shared_ptr<KPopUpTutorial> KTutorial::PopupWithShadow(const str& name) const {
    const std::shared_ptr<sStateData> state = GetStateData(name);
    auto popup = state ? std::dynamic_pointer_cast<KPopUpTutorial>(state->popup) : nullptr;
    return popup && popup->GetShadow() ? popup : nullptr;
}

void KTutorial::RemovePopup(const sStateData& state) {
    if (!state.popup) return;
    // This can run inside a callback of the pop-up's own button or timer, hence RemoveChildLater
    // and not RemoveChild.
    RemoveChildLater(state.popup);
    // Cancels the timer set by ShowPopup; otherwise a pop-up closed early and shown again could be
    // hidden by the old timer.
    if (KEntityUpdate* timed = state.popup->AsUpdate()) timed->RemoveMessage(kTutorialNextState);
}

std::shared_ptr<KEntityDisplay> KTutorial::ShowPopup(const str& name) {
    // Remembers two names: showing A and then B leaves A as previous and B as shown. This happens
    // before the lookup, so a name without a state is recorded too.
    if (m_shownPopup.IsEmpty()) {
        m_shownPopup = name;
    } else {
        m_previousPopup = m_shownPopup;
        m_shownPopup = name;
    }
    // Only the newest pop-up keeps its shadow. Hiding must come before the showing below: when A
    // is shown twice in a row it is its own previous, and the reverse order would leave it without
    // a shadow.
    if (const std::shared_ptr<KPopUpTutorial> previous = PopupWithShadow(m_previousPopup))
        previous->GetShadow()->SetVisible(false);
    const std::shared_ptr<sStateData> state = GetStateData(name);
    if (!state || !state->popup) return nullptr;
    const std::shared_ptr<KEntityDisplay> popup = state->popup;
    AddChild(popup, 0);
    if (const std::shared_ptr<KPopUpTutorial> shadowed = PopupWithShadow(name))
        shadowed->GetShadow()->SetVisible(true);
    if (state->pauseGame) SetGamePaused(GetSharedTutorial(), true);
    // A time of 0 means the pop-up stays until something hides it. The weak pointer lets the timer
    // outlive the tutorial harmlessly.
    if (state->showTime > 0)
        if (KEntityUpdate* timed = popup->AsUpdate()) {
            const std::weak_ptr<KTutorial> self = GetSharedTutorial();
            timed->AddMessage(
                1, kTutorialNextState,
                [self, name] {
                    if (const std::shared_ptr<KTutorial> tutorial = self.lock()) tutorial->HidePopup(name);
                },
                state->showTime);
        }
    return popup;
}

void KTutorial::HidePopup(const str& name) {
    // Keeps the record while the transition below may show other pop-ups.
    const std::shared_ptr<sStateData> state = GetStateData(name);
    if (!state) return;
    // Runs first and may enter another state, so the tests of m_currentState below see the new
    // state, not the one being hidden.
    if (name == m_currentState) FireTransition(kNextEvent);
    if (state->popup) {
        if (const std::shared_ptr<KPopUpTutorial> previous = PopupWithShadow(m_previousPopup))
            previous->GetShadow()->SetVisible(true);
        RemovePopup(*state);
    }
    // In the idle state only a pop-up that paused the game resumes it. SetGamePaused may still
    // refuse while the shop holds the pause.
    if (m_currentState == str(kTutorialIdle)) {
        if (state->pauseGame) SetGamePaused(GetSharedTutorial(), false);
        return;
    }
    // Within a running state the tutorial's own state returns to running, unless the current state
    // asks for a pause.
    const std::shared_ptr<sStateData> current = GetStateData(m_currentState);
    if (!current || !current->pauseGame) GetState()->SetState(kRunning);
}

std::shared_ptr<KEntityDisplay> KTutorial::GetPopup(const str& name) const {
    const std::shared_ptr<sStateData> state = GetStateData(name);
    return state ? state->popup : nullptr;
}

void KTutorial::FireTransition(const str& event) {
    const std::shared_ptr<sStateData> current = GetStateData(m_currentState);
    if (!current) return;
    const auto found = current->transitions.find(event);
    // An event the current state doesn't list, or one with an empty target, changes nothing. In
    // the idle state there is normally no record, so events are ignored there as well.
    if (found == current->transitions.end() || found->second.IsEmpty()) return;
    GoToState(found->second);
}

void KTutorial::GoToState(const str& id) {
    // The old pop-up is taken down and the tutorial set running before the new state is shown, so
    // that a pause asked for by the new state is not undone.
    if (const std::shared_ptr<sStateData> current = GetStateData(m_currentState)) {
        RemovePopup(*current);
        GetState()->SetState(kRunning);
    }
    // An unknown id is the way to end a sequence: the old pop-up is gone and the tutorial becomes
    // idle.
    if (GetStateData(id)) {
        m_currentState = id;
        ShowPopup(id);
    } else {
        m_currentState = kTutorialIdle;
    }
}

void KTutorial::AddPopup(const str& name, std::shared_ptr<KEntityDisplay> popup, bool pausesGame) {
    // Transitions and show time stay at the record's defaults; only the pop-up and the pause flag
    // are set.
    auto record = std::make_shared<sStateData>();
    record->popup = std::move(popup);
    record->pauseGame = pausesGame;
    m_states[name] = record;
}

void KTutorial::OnUpdate(int32_t milliseconds) {
    // Steps the between-levels panel's tutorial entity a single time. Until the lesson town, the
    // panel and the entity are all there, each update returns early and the next one tries again.
    if (m_betweenLevelsStepped) return;
    if (CurrentLevel() != kLessonTown) return;
    const auto screen = std::dynamic_pointer_cast<KLevelPanel>(FindChild(kBetweenLevelsName, -1));
    const std::shared_ptr<KEntityUpdate> tutorial = screen ? screen->GetTutorialEntity() : nullptr;
    if (!tutorial) return;
    tutorial->OnUpdate(milliseconds);
    m_betweenLevelsStepped = true;
}

std::shared_ptr<KStage> KTutorial::GetStage() const {
    return std::dynamic_pointer_cast<KStage>(GetGameEntity());
}

namespace {

std::shared_ptr<KTutorialLustrin> StepsOf(const std::shared_ptr<KStage>& stage) {
    // Null without a stage or when the stage's tutorial is of another kind, so callers test the
    // result before use.
    return stage ? std::dynamic_pointer_cast<KTutorialLustrin>(stage->GetTutorial()) : nullptr;
}

bool StepsActive(const std::shared_ptr<KStage>& stage) {
    return stage && stage->GetTutorial() && stage->GetTutorial()->IsActive();
}

} // namespace

bool KTutorial::DispatchMouseDown(int x, int y) {
    const std::shared_ptr<KStage> stage = GetStage();
    // The between-levels panel comes before the lesson rules: a press that closes its scroll
    // dialog ends here, and others go to the children unfiltered.
    if (const auto screen = std::dynamic_pointer_cast<KLevelPanel>(FindChild(kBetweenLevelsName, -1))) {
        if (screen->CloseScrollDialogAt(x, y)) return true;
        return KEntityInput::DispatchMouseDown(x, y);
    }
    const std::shared_ptr<KLevelStepTutorial> steps = stage ? stage->GetTutorial() : nullptr;
    const std::shared_ptr<KTutorialLustrin> lesson = StepsOf(stage);
    if (steps && steps->IsActive()) {
        // The press that started a pair already went; a second one before its release is taken.
        if (m_pressPending) return true;
        // DispatchMouseUp clears this, so the children see presses and releases in pairs during an
        // active step.
        m_pressPending = true;
    }
    if (dynamic_cast<KGameMain*>(GetParent().get())) {
        const auto shop = std::dynamic_pointer_cast<KLevelPanel>(FindChild(kShopName, -1));
        const std::shared_ptr<KEntityInput> box = lesson ? lesson->GetPopupWeak().lock() : nullptr;
        const std::shared_ptr<KButton> skip = lesson ? lesson->GetSkipButton() : nullptr;
        // The level's intro card pauses the level too: its button must be reachable, or a lesson
        // whose note waits hidden while the level runs would hold the level paused for good.
        const std::shared_ptr<KButton> intro = stage ? stage->GetIntroButton() : nullptr;
        // Any one of these lets the press through: between levels, a shop holding the pause, a hit
        // on the intro button, the lesson's box, the skip button or the shop's confirm button, no
        // step tutorial, or an inactive one outside shop mode. The box is probed with
        // DispatchMouseMove, whose true result counts as a hit.
        if ((lesson && lesson->IsBetweenLevels()) || (shop && shop->HoldsLevelPaused()) ||
            (intro && intro->IsVisible() && intro->HitTest(x, y)) || (box && box->DispatchMouseMove(x, y)) ||
            (skip && skip->HitTest(x, y)) || (shop && shop->IsConfirmButtonHit(x, y)) || !steps ||
            (!steps->IsActive() && !(lesson && lesson->IsShopMode())))
            return KEntityInput::DispatchMouseDown(x, y);
    }
    if (stage && stage->IsTutorialPending()) return true;
    // Must run before m_bagFlag is read below, because it can set that flag for this very press.
    // It also acts by itself on some steps, so call it once per press.
    const std::shared_ptr<KEntityInput> target = FindStepTarget(x, y);
    if ((target && target->IsTutorialClickable()) || m_bagFlag ||
        (steps && steps->GetStep() == kLessonOpenStep)) {
        // The game is resumed before the press is delivered, unless the shop holds the pause.
        SetGamePaused(GetSharedTutorial(), false);
        return KEntityInput::DispatchMouseDown(x, y);
    }
    return true;
}

bool KTutorial::DispatchMouseUp(int x, int y) {
    // A release whose press was swallowed is swallowed too, so no child gets a release without its
    // press.
    if (StepsActive(GetStage()) && !m_pressPending) return true;
    m_pressPending = false;
    return KEntityInput::DispatchMouseUp(x, y);
}

bool KTutorial::DispatchMouseMove(int x, int y) {
    // With neither a stage nor the between-levels panel, moves are taken here until the bag flag
    // is set.
    if (GetStage() || FindChild(kBetweenLevelsName, -1)) return KEntityInput::DispatchMouseMove(x, y);
    return m_bagFlag ? KEntityInput::DispatchMouseMove(x, y) : true;
}

std::shared_ptr<KEntityInput> KTutorial::FindStepTarget(int x, int y) {
    const std::shared_ptr<KStage> stage = GetStage();
    if (!StepsActive(stage)) return nullptr;
    const std::shared_ptr<KLevelStepTutorial> steps = stage->GetTutorial();
    const std::shared_ptr<KTutorialLustrin> lesson = StepsOf(stage);
    const str reported = lesson ? lesson->GetReportedAction() : str();
    // A reported action takes precedence over the step's own id.
    const std::string action = (reported.IsEmpty() ? steps->GetCurrentStepId() : reported).CStr();
    // Splits at the first underscore: "drag_customer" gives "drag" and "customer", and "click_8"
    // gives "click" and "8". An id without an underscore has an empty head and so has no target.
    const size_t cut = action.find('_');
    const std::string head = cut == std::string::npos ? std::string() : action.substr(0, cut);
    const std::string rest = cut == std::string::npos ? action : action.substr(cut + 1);
    if (head != "drag" && head != "click") return nullptr;

    const std::shared_ptr<KMap> map = stage->GetMap();
    if (rest == "customer") return map ? map->GetCustomerAt(x, y) : nullptr;
    if (rest == "cabinet") return map ? map->GetMapObjectAt(KMapObject::kTypeCabinet, x, y) : nullptr;
    if (rest == "safe") return map ? map->GetMapObjectAt(KMapObject::kTypeSafe, x, y) : nullptr;
    if (rest == "tobinn") return map ? map->GetMapObjectAt(KMapObject::kTypeAssistant, x, y) : nullptr;
    // The press is handed to the character directly. Null is returned so that the caller does not
    // deliver it a second time on account of a target.
    if (rest == "marla") {
        const std::shared_ptr<KLevelPlayer> player = stage->GetPlayerHandler();
        if (player && player->HitTestCharacter(x, y))
            if (const std::shared_ptr<KEntityInput> character = player->GetCharacter())
                character->DispatchMouseDown(x, y);
        return nullptr;
    }
    if (rest == "bag") {
        // The flag, not the return value, tells the caller to pass the press on. It is not cleared
        // here, so later presses that get this far pass as well.
        if (map && map->GetMapObjectAt(KMapObject::kTypeTable, x, y)) m_bagFlag = true;
        return nullptr;
    }
    if (rest == "8" || rest == "3") {
        const auto shop = std::dynamic_pointer_cast<KLevelPanel>(FindChild(kShopName, -1));
        // Step "8" accepts only the bronze stand's button and "3" only the slippers'. On a hit the
        // follow-up action is reported first, then the shop gets the press directly; a miss does
        // nothing.
        if (shop && shop->IsItemButtonHit(rest == "8" ? kUpgradeBronzeStand : kUpgradeSlippers, x, y)) {
            if (lesson) lesson->ReportAction(rest == "8" ? "click_cabinet" : "click_marla");
            shop->OnMouseDown(x, y);
        }
        return nullptr;
    }
    return nullptr;
}

void SetGamePaused(const std::shared_ptr<KTutorial>& tutorial, bool pause) {
    const std::shared_ptr<KEntityUpdate> game = tutorial ? tutorial->GetGameEntity() : nullptr;
    if (!game) return;
    if (!pause) {
        // Only resuming is conditional: while the shop holds the level paused, the request is
        // dropped. Pausing goes through regardless.
        const auto shop = std::dynamic_pointer_cast<KLevelPanel>(tutorial->FindChild(kShopName, -1));
        if (shop && shop->HoldsLevelPaused()) return;
    }
    game->GetState()->SetState(pause ? KEntityUpdate::kPaused : KEntityUpdate::kRunning);
}

void KTutorial::CreateReplay() {
    // Takes the old toggle out first, so repeated calls leave a single one among the children.
    if (m_replayToggle) RemoveChild(m_replayToggle);
    m_replayToggle = std::make_shared<KReplay>();
    AddChild(m_replayToggle, 0);
}

} // namespace TS50
