#pragma once

#include "core/base/str.h"

#include <list>
#include <memory>
#include <optional>
#include <vector>

namespace TS50 {

class KGameScreen;
class KGameScreenLevel;
class KGameState;
class TWindowScript;

// Which screen of the game is shown. The moves between screens are data: each row of
// "transitions.csv" names a transition, the screen it leaves and the screen it opens, whether that
// screen opens as a modal window on top, its music and, for a level screen, its level numbers and
// text. Scripts call "doTransition" (name) and "closeModal"; game code calls DoTransition. A modal
// transition remembers the screen and the music it came from; closing the modal screen brings
// both back, and a plain transition drops them and closes their windows. Main thread only.
class KGameFlow {
public:
    // One cell of the transition table.
    struct TransitionEntry {
        bool modal = false;
        int levelNumber1 = 0;
        int levelNumber2 = 0;
        str levelText;
        str music;
    };

    static constexpr const char* kTransitionSound = "audio/sfx/ui_transition_close";
    // The most screens and transition names a table may have; the game has about a dozen of each.
    static constexpr int kMaxScreens = 256;
    static constexpr int kMaxTransitionNames = 256;

    KGameFlow();
    virtual ~KGameFlow();
    KGameFlow(const KGameFlow&) = delete;
    KGameFlow& operator=(const KGameFlow&) = delete;

    // Made on the first call, with its script functions.
    static std::shared_ptr<KGameFlow> GetInstance();
    static std::shared_ptr<KGameFlow> PeekInstance();
    // Drops the singleton's own reference.
    static void Release();

    // Reads the table (default "transitions.csv"); a missing file leaves the flow without screens.
    // A table naming a screen that is not a plain name is refused whole, with one log line: false.
    bool LoadTransitions(const str& fileName = "transitions.csv");
    // Makes a known screen current without opening it.
    void SetCurrentScreen(const str& name);
    // Takes the transition from the current screen and opens the screen it leads to. An unknown
    // name, or one the current screen has no row for, opens the current screen again.
    virtual void DoTransition(const str& name);
    // Back from the topmost modal screen: its screen and music come back. Nothing happens while
    // no modal screen is open.
    void CloseModal();

    virtual void AddScreen(const str& name);
    virtual void AddLevelScreen(const str& name, int levelNumber1, int levelNumber2, const str& levelText);
    virtual std::shared_ptr<KGameScreen> CreateScreen(const str& name);
    virtual std::shared_ptr<KGameScreenLevel> CreateLevelScreen(const str& name);

    // -1 for a name that no screen has.
    int FindScreen(const str& name) const;
    // Empty out of range and for a screen that plays no level.
    std::shared_ptr<KGameScreenLevel> GetLevelScreen(int index) const;
    std::shared_ptr<KGameScreen> GetScreen(int index) const;
    int GetScreenCount() const { return static_cast<int>(m_screens.size()); }
    int GetCurrentScreen() const;
    str GetCurrentScreenName() const;
    // The cell the table's rows set, or nothing.
    std::optional<TransitionEntry> GetEntry(int from, int event) const;
    int FindEvent(const str& name) const;
    // Top first.
    const std::list<int>& GetScreenStack() const { return m_screenStack; }
    const std::list<str>& GetMusicStack() const { return m_musicStack; }

private:
    void AddTransitionEntry(const str& name, const str& from, const str& to, const TransitionEntry& entry);
    void TakeTransition(const str& name, const TransitionEntry& entry);
    void OpenScreen(int index, bool modal);
    void RegisterLuaFunctions(TWindowScript* script);
    // The scripts' "closeModal".
    void CloseModalFromScript();

    std::shared_ptr<KGameState> m_state;
    std::vector<std::shared_ptr<KGameScreen>> m_screens;
    std::vector<std::vector<std::optional<TransitionEntry>>> m_entries;
    std::list<int> m_screenStack;
    std::list<str> m_musicStack;
};

} // namespace TS50
