/*
 * Keeps one shared store that reads and writes the current player's progress through a bound
 * preferences database, holds the level globals as text, and answers questions from the window
 * script. The store is made on the first GetInstance call and registers its script functions in
 * the constructor, so the script should exist by then; the destructor takes them away again. The
 * database pointer is shared by all instances and can be bound before or after the store is made.
 * Progress keys are built from a prefix or format plus level, venue or medal numbers.
 */
#include "game/progress/KGameGlobal.h"
#include "game/progress/ProgressPrefs.h"

#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPrefsDB.h"
#include "core/window/TWindowManager.h"
#include "game/framework/GameStrings.h"
#include "game/progress/MedalKind.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/Venue.h"

#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace TS50 {

namespace {

std::shared_ptr<KGameGlobal> gGameGlobal;
// Not owned: whoever binds a database has to bind null or another one before destroying it.
TPrefsDB* gPrefs = nullptr;

// Must list the same names as RegisterLuaFunctions; a name missing here would stay bound to a
// destroyed object.
const char* const kLuaNames[] = {"needLoad", "getNumberOfStars", "isVenueStarted", "isMedalAchieved",
                                 "getLastPlayVenue"};

int Truncated(double value) {
    // The negated test is also true for NaN, which so becomes INT_MIN instead of reaching the
    // cast, where it would be undefined behaviour. In range, 2.9 gives 2 and -2.9 gives -2.
    if (!(value > INT_MIN)) return value > 0 ? INT_MAX : INT_MIN;
    if (!(value < INT_MAX)) return INT_MAX;
    return static_cast<int>(std::trunc(value));
}

// "prefix" followed by the number, as the progress keys of levels and venues are made.
str Numbered(const char* prefix, int number) {
    return str(prefix) + str::FromInt(number);
}

} // namespace

KGameGlobal::KGameGlobal() {
    RegisterLuaFunctions();
}

KGameGlobal::~KGameGlobal() {
    ClearLuaFunctions();
}

std::shared_ptr<KGameGlobal> KGameGlobal::GetInstance() {
    if (!gGameGlobal) gGameGlobal = std::make_shared<KGameGlobal>();
    return gGameGlobal;
}

std::shared_ptr<KGameGlobal> KGameGlobal::PeekInstance() {
    return gGameGlobal;
}

void KGameGlobal::DestroyInstance() {
    // Drops only this reference: the destructor runs when the last holder lets go, while the next
    // GetInstance makes a new store at once.
    gGameGlobal.reset();
}

void KGameGlobal::BindPrefs(TPrefsDB* prefs) {
    gPrefs = prefs;
}

TPrefsDB* ProgressPrefs() {
    return gPrefs;
}

int KGameGlobal::GetCurrentPlayer() {
    return gPrefs ? gPrefs->GetCurrentUser() : -1;
}

void KGameGlobal::RegisterLuaFunctions() {
    TWindowScript* script = TWindowManager::PeekScript();
    if (!script) return;
    lua_State* L = script->GetOwnState();
    RegisterLuaFunction(L, "needLoad", this, &KGameGlobal::NeedLoad);
    RegisterLuaFunction(L, "getNumberOfStars", this, &KGameGlobal::GetNumberOfStars);
    RegisterLuaFunction(L, "isVenueStarted", this, &KGameGlobal::IsVenueStarted);
    RegisterLuaFunction(L, "isMedalAchieved", this, &KGameGlobal::IsMedalAchieved);
    RegisterLuaFunction(L, "getLastPlayVenue", this, &KGameGlobal::GetLastPlayVenue);
}

void KGameGlobal::ClearLuaFunctions() {
    TWindowScript* script = TWindowManager::PeekScript();
    if (!script) return;
    for (const char* name : kLuaNames)
        ClearLuaFunctionOf(script->GetOwnState(), name, this);
}

void KGameGlobal::SetGlobal(const str& name, const str& value) {
    m_globals[name] = value;
}

str KGameGlobal::GetGlobal(const str& name) const {
    auto it = m_globals.find(name);
    return it == m_globals.end() ? str() : it->second;
}

int KGameGlobal::GetGlobalInt(const str& name, int defaultValue) const {
    const str text = GetGlobal(name);
    if (text.IsEmpty()) return defaultValue;
    // As atoi reads it, but a number past the range of int stops at its end.
    const long value = std::strtol(text.CStr(), nullptr, 10);
    // These tests matter where long is wider than int; where both have the same width, strtol has
    // already stopped at the limits.
    if (value > INT_MAX) return INT_MAX;
    if (value < INT_MIN) return INT_MIN;
    return static_cast<int>(value);
}

float KGameGlobal::GetGlobalFloat(const str& name) const {
    const str text = GetGlobal(name);
    return text.IsEmpty() ? 0.0f : static_cast<float>(std::strtod(text.CStr(), nullptr));
}

int KGameGlobal::GetUserInt(const str& key, int defaultValue) {
    // The current user is asked for on each call, so a change of player takes effect at once.
    return gPrefs ? gPrefs->GetInt(key, defaultValue, gPrefs->GetCurrentUser()) : defaultValue;
}

str KGameGlobal::GetUserString(const str& key, const str& defaultValue) {
    return gPrefs ? gPrefs->GetString(key, defaultValue, gPrefs->GetCurrentUser()) : defaultValue;
}

void KGameGlobal::SetUserInt(const str& key, int value) {
    if (gPrefs) gPrefs->SetInt(key, value, gPrefs->GetCurrentUser(), true);
}

void KGameGlobal::SetUserString(const str& key, const str& value) {
    if (gPrefs) gPrefs->SetString(key, value, gPrefs->GetCurrentUser(), true);
}

int KGameGlobal::GetLevelStars(int level) {
    if (GetUserInt(Numbered(kProgressUnlockedLevel, level), 0) == 0) return 0;
    return GetUserInt(Numbered(kProgressStarsLevel, level), 0);
}

// Counted medals add one event to a counter per venue and fall through to the achieved flag once
// the threshold is reached; the bag chain and town medals have no counter and go straight to the
// flag, so their callers decide when they are earned.
bool KGameGlobal::AchieveMedal(int type, int venue) {
    const int threshold = GetGlobalInt(str::Printf("medal%d", type), 0);
    const char* counter = nullptr;
    switch (type) {
    case kMedalFineJewels:
        counter = kProgressJewelsMedal;
        break;
    case kMedalRefills:
        counter = kProgressRefillMedal;
        break;
    case kMedalCheckouts:
        counter = kProgressChargeMedal;
        break;
    case kMedalBagChain:
    case kMedalTownSoldOut:
        break;
    default:
        return false;
    }
    if (counter) {
        const str key = str::Printf(counter, venue);
        const int count = GetUserInt(key, 0) + 1;
        // With a threshold of 3, the first two events store 1 and 2 and return false; the third
        // stores 3 and goes on to the flag. Later events compute 4, leave the counter at 3 and
        // stop at the flag. A threshold of 0 lets the first event through.
        if (count <= threshold) {
            SetUserInt(key, count);
            if (count < threshold) return false;
        }
    }
    // The key takes venue before type, the reverse of this method's parameters; both are ints, so
    // a swap would compile and mark another medal.
    const str achieved = str::Printf(kProgressAchievedMedal, venue, type);
    if (GetUserInt(achieved, 0) == 1) return false;
    SetUserInt(achieved, 1);
    return true;
}

bool KGameGlobal::NeedLoad() {
    TWindowScript* script = TWindowManager::PeekScript();
    if (!script) return true;
    // Loading is skipped only if this is 1 and the last loaded group is the current level's venue,
    // such as "venue2" for a level of venue 2.
    const int loadAssets = Truncated(script->GetGlobalNumber("gLoadAssets"));
    const str lastLoad = script->GetGlobalString("gLastLevelLoad");
    const int level = CurrentLevel();
    const str wanted = str::Printf("venue%d", VenueOfLevel(level));
    // Byte for byte: the group names are case-sensitive.
    return !(loadAssets == 1 && std::strcmp(lastLoad.CStr(), wanted.CStr()) == 0);
}

int KGameGlobal::GetNumberOfStars(int level) {
    // Unlike GetLevelStars, a locked level gives -1, so scripts can tell it from an unlocked level
    // without stars.
    if (GetUserInt(Numbered(kProgressUnlockedLevel, level), 0) == 0) return -1;
    return GetUserInt(Numbered(kProgressStarsLevel, level), 0);
}

bool KGameGlobal::IsVenueStarted(int venue) {
    return GetUserInt(Numbered(kProgressStartedVenue, venue), 0) == 1;
}

bool KGameGlobal::IsMedalAchieved(int venue, int type) {
    return GetUserInt(str::Printf(kProgressAchievedMedal, venue, type), 0) == 1;
}

double KGameGlobal::GetLastPlayVenue() {
    TWindowScript* script = TWindowManager::PeekScript();
    double result = script ? script->GetGlobalNumber("gCurrentVenue") : 0;
    const double navigating = script ? script->GetGlobalNumber("gNavigatingMetamap") : 0;
    const int last = GetUserInt("lastLevel", 0);
    // The stored last level overrides "gCurrentVenue" unless the map is being navigated or no
    // level is stored; without a script, navigating counts as 0, so the stored level still
    // applies.
    if (navigating == 0 && last > 0) result = VenueOfLevel(last);
    return result;
}

int GlobalInt(const str& name) {
    return KGameGlobal::GetInstance()->GetGlobalInt(name, 0);
}

} // namespace TS50
