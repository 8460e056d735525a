#pragma once

#include "core/base/TVec2.h"
#include "core/base/TVec4.h"
#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <functional>
#include <map>
#include <memory>

class TiXmlElement;

namespace TS50 {

class KButton;
class KGameTextSprite;
class KPopUpTutorial;
class KReplay;
class KStage;

// The scripted tutorial's entity: one input entity for the whole run, the common parent of level
// play. The main entity hangs it under itself and the level screen under it; the upgrade shop
// ("dynamicshop"), the between-levels screen ("metastructure") and the named pop-ups of level play
// are its children too. It pauses and resumes the game entity (SetGamePaused), keeps the
// functions the pop-ups' buttons call by name, and carries the replay flag the level screen reads
// to play a stored record back.
//
// Its pop-ups and a small state machine come from "tutorial.xml" (Load): every state may have a
// pop-up (a picture with texts, buttons and arrows) and named transitions to other states. Pop-ups
// are built once and shown and hidden by name; hiding the current state's pop-up fires its "next"
// transition. The machine starts in "IDLE" and falls back to it on an id the file lacks. Its own
// clock runs while the level is paused, so the pop-ups' timed hides and whatever the level's end
// schedules here keep going.
class KTutorial : public KEntityInput {
public:
    using Function = std::function<void()>;

    // One state of the file.
    struct sStateData {
        // Where the pop-up goes when the state names no draw specification.
        TVec2 location;
        // Above 0: the pop-up hides itself this many milliseconds after it is shown.
        int showTime = 0;
        bool pauseGame = false;
        // Read and kept; nothing acts on them.
        bool disableInput = false;
        bool anyClickNext = false;
        bool clickOk = false;
        bool overNext = false;
        // Empty when the state has none (a KPopUpTutorial when read from the file).
        std::shared_ptr<KEntityDisplay> popup;
        // Event name to state id; the first of a name in the file wins.
        std::map<str, str> transitions;
    };

    static constexpr const char* kFolder = "assets/";
    static constexpr const char* kFileName = "tutorial.xml";

    KTutorial();
    ~KTutorial() override;

    // The tutorial, made on first use.
    static std::shared_ptr<KTutorial> GetInstance();
    // The same without making one: null while no tutorial exists.
    static std::shared_ptr<KTutorial> PeekInstance();
    // Forgets the tutorial; it goes when its last holder lets go.
    static void DestroyInstance();

    // Reads the tutorial file and builds its states' pop-ups; called once the functions are
    // registered, since the buttons look them up while they are built. A file that is missing or
    // does not parse leaves no states.
    virtual void Load();

    // A function the pop-ups' buttons call by name, replacing an earlier one.
    void RegisterFunction(const str& name, Function function);
    // Empty when none is registered under the name.
    Function GetFunction(const str& name) const;
    // Runs the named function; false when there is none.
    bool CallFunction(const str& name) const;

    // The entity SetGamePaused pauses and resumes (held weakly).
    void SetGameEntity(const std::shared_ptr<KEntityUpdate>& entity) { m_gameEntity = entity; }
    std::shared_ptr<KEntityUpdate> GetGameEntity() const { return m_gameEntity.lock(); }

    // Shows the named state's pop-up: attached at layer 0, pausing the game entity when the state
    // says so, hiding itself after the state's show time. Empty for a name without a pop-up.
    std::shared_ptr<KEntityDisplay> ShowPopup(const str& name);
    // Takes the named pop-up away after the current pass; for the current state, first moves on
    // by its "next" transition. A name the file does not define hides nothing.
    void HidePopup(const str& name);
    // The named pop-up whether shown or not; empty for a name without one.
    std::shared_ptr<KEntityDisplay> GetPopup(const str& name) const;
    // Follows the current state's transition of that name, when it has one.
    void FireTransition(const str& event);
    // Leaves the current state (its pop-up goes) and enters the given one, showing its pop-up; an
    // id the file does not define leaves the machine in "IDLE".
    void GoToState(const str& id);
    const str& GetCurrentState() const { return m_currentState; }
    const str& GetShownPopup() const { return m_shownPopup; }
    const str& GetPreviousPopup() const { return m_previousPopup; }
    // Null for an id the file does not define.
    std::shared_ptr<sStateData> GetStateData(const str& id) const;
    // Makes a pop-up known under a state of that name (without transitions), as the file would.
    void AddPopup(const str& name, std::shared_ptr<KEntityDisplay> popup, bool pausesGame);

    // The building of the file's pop-ups.
    void BuildPopup(const TiXmlElement& state, const str& id, sStateData& record);
    // A text of the file, not attached: the string table's text for the key prefix followed by
    // its label (the label "TITLE_TUTORIAL" alone).
    std::shared_ptr<KGameTextSprite> CreateText(const TiXmlElement* element, const str& keyPrefix,
                                                const TVec4& defaultColour);
    // A button of the file, not attached; its click runs the registered function it names.
    std::shared_ptr<KButton> CreateButton(const TiXmlElement& element);
    void CreateArrows(const TiXmlElement& state, sStateData& record);

    // Set: the level screen plays its stored record back instead of recording.
    bool IsReplay() const { return m_replay; }
    void SetReplay(bool replay) { m_replay = replay; }
    // Makes the replay toggle (the developer's L) and attaches it at layer 0; the venue map asks
    // for it, so that the level played next has it too.
    void CreateReplay();
    const std::shared_ptr<KReplay>& GetReplayToggle() const { return m_replayToggle; }
    // What the step tutorial's input gate keeps between presses.
    bool GetBagFlag() const { return m_bagFlag; }
    void SetBagFlag(bool on) { m_bagFlag = on; }
    bool IsPressPending() const { return m_pressPending; }
    void SetPressPending(bool on) { m_pressPending = on; }

    // On level 4, the between-levels screen's own tutorial gets one step, once in the entity's
    // life.
    void OnUpdate(int32_t milliseconds) override;

    // The step tutorial's input gate: while a step tutorial runs, a press reaches the level only on
    // the tutorial's note and skip button, on the open shop or its confirm button, or on the object
    // the current step names (which resumes the level); presses and releases go in pairs. Outside
    // tutorial levels everything passes.
    bool DispatchMouseDown(int x, int y) override;
    bool DispatchMouseUp(int x, int y) override;
    bool DispatchMouseMove(int x, int y) override;
    // The map object the current step lets the player press at the point, or empty; carries out
    // the steps' direct actions (the player character's own press, the bag flag, the shop's lesson
    // items).
    std::shared_ptr<KEntityInput> FindStepTarget(int x, int y);

private:
    std::shared_ptr<KTutorial> GetSharedTutorial();
    // The game entity when it is a level screen.
    std::shared_ptr<KStage> GetStage() const;
    // The pop-up of the named state when it has a shadow.
    std::shared_ptr<KPopUpTutorial> PopupWithShadow(const str& name) const;
    // Takes a state's pop-up away after the current pass, with its pending timed hide.
    void RemovePopup(const sStateData& state);

    std::weak_ptr<KEntityUpdate> m_gameEntity;
    std::shared_ptr<KReplay> m_replayToggle;
    bool m_replay = false;
    bool m_bagFlag = false;
    bool m_pressPending = false;
    bool m_betweenLevelsStepped = false;
    std::map<str, Function> m_functions;
    std::map<str, std::shared_ptr<sStateData>> m_states;
    str m_currentState;
    str m_shownPopup;
    str m_previousPopup;
};

// Pauses (true) or resumes (false) the tutorial's game entity; nothing when that entity is gone. A
// resume is skipped while the tutorial holds an open upgrade shop ("dynamicshop") that keeps the
// level paused.
void SetGamePaused(const std::shared_ptr<KTutorial>& tutorial, bool pause);

} // namespace TS50
