#pragma once

#include "core/base/str.h"

#include <map>
#include <memory>

namespace TS50 {

class TPrefsDB;

// The game's store of what outlives a screen: the current player's progress in the preferences
// database (best scores, stars, unlocked levels, started venues, medals, money and stars spent,
// the town's purchases), each value committed as soon as it is set, and the level globals, the
// current level's tuning values by name. It owns the medal rule and gives the scripts the
// functions "needLoad", "getNumberOfStars", "isVenueStarted", "isMedalAchieved" and
// "getLastPlayVenue" while it lives.
class KGameGlobal {
public:
    KGameGlobal();
    // Takes its script functions away again.
    virtual ~KGameGlobal();
    KGameGlobal(const KGameGlobal&) = delete;
    KGameGlobal& operator=(const KGameGlobal&) = delete;

    static std::shared_ptr<KGameGlobal> GetInstance();
    // Null while no store exists.
    static std::shared_ptr<KGameGlobal> PeekInstance();
    static void DestroyInstance();
    // The database the progress lives in (the settings object's); null: progress reads as the
    // defaults and is not kept.
    static void BindPrefs(TPrefsDB* prefs);
    // The index of the current player in that database; -1 when there is none.
    static int GetCurrentPlayer();

    // Level globals.
    void ClearGlobals() { m_globals.clear(); }
    void SetGlobal(const str& name, const str& value);
    // Empty when the name was never stored.
    str GetGlobal(const str& name) const;
    // The default when the text is empty, else the number at the start of the text (0 when there
    // is none).
    int GetGlobalInt(const str& name, int defaultValue) const;
    float GetGlobalFloat(const str& name) const;

    // The current player's progress.
    int GetUserInt(const str& key, int defaultValue);
    str GetUserString(const str& key, const str& defaultValue);
    void SetUserInt(const str& key, int value);
    void SetUserString(const str& key, const str& value);
    // 0 for a level never unlocked, else its stars.
    int GetLevelStars(int level);
    // Counts one event towards the medal of that type (an eMedalKind) in that venue; true only
    // from the call that achieves it.
    bool AchieveMedal(int type, int venue);

    // Whether the game window is up (nothing reads it).
    bool IsInGame() const { return m_inGame; }
    void SetInGame(bool inGame) { m_inGame = inGame; }

    // The script functions.
    bool NeedLoad();
    int GetNumberOfStars(int level);
    bool IsVenueStarted(int venue);
    bool IsMedalAchieved(int venue, int type);
    double GetLastPlayVenue();

private:
    void RegisterLuaFunctions();
    void ClearLuaFunctions();

    std::map<str, str> m_globals;
    bool m_inGame = true;
};

// A level global as an integer (GetGlobalInt with the default 0) of the store, made when missing.
int GlobalInt(const str& name);

} // namespace TS50
