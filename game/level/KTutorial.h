#pragma once

#include "core/base/str.h"
#include "game/framework/KEntityInput.h"

#include <functional>
#include <map>
#include <memory>

namespace TS50 {

// The scripted tutorial's entity: one input entity for the whole run, the common parent of level
// play. The main entity hangs it under itself and the level screen under it; the upgrade shop
// ("dynamicshop"), the between-levels screen ("metastructure") and the named pop-ups of level play
// are its children too. It pauses and resumes the game entity (SetGamePaused), keeps the
// functions the pop-ups' buttons call by name, shows pop-ups by name, and carries the replay flag
// the level screen reads to play a stored record back.
//
// The tutorial file, its states and the pop-ups it builds come with the tutorial itself: until then
// Load reads nothing and a pop-up exists only when one was added under its name (AddPopup).
class KTutorial : public KEntityInput {
public:
    using Function = std::function<void()>;

    KTutorial();
    ~KTutorial() override;

    // The tutorial, made on first use.
    static std::shared_ptr<KTutorial> GetInstance();
    // The same without making one: null while no tutorial exists.
    static std::shared_ptr<KTutorial> PeekInstance();
    // Forgets the tutorial; it goes when its last holder lets go.
    static void DestroyInstance();

    // Reads the tutorial file and builds its pop-ups; called once the functions are registered.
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

    // A pop-up shown by name: attached at layer 0 and answered; empty for a name without one.
    std::shared_ptr<KEntityDisplay> ShowPopup(const str& name);
    // Takes the named pop-up away after the current update pass.
    void HidePopup(const str& name);
    // The named pop-up whether shown or not; empty for a name without one.
    std::shared_ptr<KEntityDisplay> GetPopup(const str& name) const;
    // Makes a pop-up known under a name; showing it pauses the game entity when asked to.
    void AddPopup(const str& name, std::shared_ptr<KEntityDisplay> popup, bool pausesGame);

    // Set: the level screen plays its stored record back instead of recording.
    bool IsReplay() const { return m_replay; }
    void SetReplay(bool replay) { m_replay = replay; }

private:
    struct sPopup {
        std::shared_ptr<KEntityDisplay> entity;
        bool pausesGame = false;
    };

    std::weak_ptr<KEntityUpdate> m_gameEntity;
    std::map<str, Function> m_functions;
    std::map<str, sPopup> m_popups;
    bool m_replay = false;
};

// Pauses (true) or resumes (false) the tutorial's game entity; nothing when that entity is gone. A
// resume is skipped while the tutorial holds an open upgrade shop ("dynamicshop") that keeps the
// level paused.
void SetGamePaused(const std::shared_ptr<KTutorial>& tutorial, bool pause);

} // namespace TS50
