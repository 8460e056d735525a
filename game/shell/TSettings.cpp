/*
 * Keeps player preferences, high-score identity, sound, display and cursor in step for the menus'
 * scripts. The constructor registers the methods as script functions, opens the stores and
 * restores the stored player; Init then applies the display mode and volumes and makes the cursor
 * window. Most settings live under kCurrent, so SetCurrentUser decides whose values the other
 * methods read and write. A change typically goes to the running system and to the database, so
 * that it survives a restart. Platform, sound manager, window manager and script are looked up at
 * each use, and the step that needs an absent one is skipped.
 */
#include "game/shell/TSettings.h"

#include "core/online/THvHiscores.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSoundManager.h"
#include "core/system/Settings.h"
#include "core/system/TGameState.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/system/TStringTable.h"
#include "core/window/TModalWindow.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"
#include "game/framework/GameStrings.h"
#include "game/progress/MedalKind.h"
#include "game/progress/Venue.h"
#include "game/shell/FlashVolumeFile.h"
#include "game/shell/GameCursor.h"
#include "game/shell/TCustomCursor.h"

namespace TS50 {

namespace {
// Set by the constructor itself, so an instance built directly, without Create, becomes the
// current one too.
TSettings* gSettings = nullptr;

// The position in the array is the game-mode number that m_gameMode holds. GetGameModeName and
// SetCurrentGameMode test for 0 and 1 by hand, so a longer array needs those tests changed as
// well.
const char* const kGameModes[] = {"tumbleset-skeleton_gamemode1", "tumbleset-skeleton_gamemode2"};
const char* const kMedals[] = {"tumbleset-skeleton_medal1", "tumbleset-skeleton_medal2"};

// The names the scripts call, in the order they are registered.
const char* const kLuaNames[] = {
    "CheatsEnabled",      "ToggleFullScreen",      "ToggleSoundMute",  "ToggleLetterbox",
    "ToggleCustomCursor", "SetCurrentGameMode",    "GetNumUsers",      "CreateNewUser",
    "SetCurrentUser",     "ChangeCurrentUserName", "DeleteUser",       "IsNameInUse",
    "QuitToMainMenu",     "NumMedalsToSubmit",     "NumEarnedMedals",  "GetMedalName",
    "GetMedalType",       "GetMedalGameMode",      "GetMedalGameData", "GetHVGameModeName",
    "GetHVMedalName",     "isSoundMuted",          "isSetDifficulty",  "showCustomCursor",
    "TakePrefsNotice",
};

// Progress keys a new player starts with: the stem and the level or venue number joined.
const str kUnlockedLevel1 = str(kProgressUnlockedLevel) + "1";
const str kStarsLevel1 = str(kProgressStarsLevel) + "1";
const str kStartedVenue1 = str(kProgressStartedVenue) + "1";

constexpr int kGlobals = TPrefsDB::kGlobals;
// Stands for whichever player is current at the moment of the call, so the same line reaches
// another player's data after SetCurrentUser.
constexpr int kCurrent = TPrefsDB::kCurrentUser;
} // namespace

// Both the database and the client must exist before SetCurrentUser runs, as it reads the player's
// settings from one and gives the player's name to the other.
TSettings::TSettings(std::unique_ptr<THvHiscores> hiscores) {
    RegisterLuaFunctions(TWindowManager::PeekScript());
    m_prefs = std::make_unique<TPrefsDB>(true);
    m_hiscores = hiscores ? std::move(hiscores) : std::make_unique<THvHiscores>(true);
    m_gameMode = 0;
    m_hiscores->SetPlayerInfo(THvHiscores::kGameModeName, GetGameModeName(0));
    // The stored current player becomes current again, with its volumes and cursor.
    gSettings = this;
    // A negative stored index passes the range check too; it then sets the master volume to 1
    // instead of applying a player's volumes.
    SetCurrentUser(m_prefs->GetCurrentUser());
    // The scripts get their limits from the same constants as the C++ code, so a menu need not
    // repeat the numbers; gMaxPlayers, for one, becomes 4.
    SetScriptNumber("gMaxVenues", kVenueCount);
    SetScriptNumber("gMaxLevels", kLevelsPerVenue);
    SetScriptNumber("gMaxMedals", kMedalKinds);
    SetScriptNumber("gMaxPlayers", kMaxPlayers);
    PublishPlayerCount();
}

TSettings::~TSettings() {
    if (m_cursorWindow) {
        m_cursorWindow->SetSprite(TVec2(0, 0), nullptr);
        // The manager was given this raw pointer in Init, so it has to let go of the window before
        // the delete. At shutdown the manager may already be gone, and then only the delete is
        // left to do.
        if (TWindowManager* manager = TWindowManager::PeekInstance())
            manager->RemoveOverlayWindow(m_cursorWindow);
        delete m_cursorWindow;
        m_cursorWindow = nullptr;
    }
    // The scripts' functions point at this object: none may outlive it.
    ClearLuaFunctions(TWindowManager::PeekScript());
    // Resetting by hand releases the preferences before the client. Left to the members' own
    // destruction the order would be reversed, since m_hiscores is declared after m_prefs.
    m_prefs.reset();
    m_hiscores.reset();
    // Another instance may have taken over gSettings since this one was built; the test leaves
    // that newer pointer alone.
    if (gSettings == this) gSettings = nullptr;
}

// The old instance goes first, so its database is released before the new one opens, and its
// clearing of the script functions cannot run after the new registration.
TSettings* TSettings::Create() {
    Destroy();
    gSettings = new TSettings();
    return gSettings;
}

TSettings* TSettings::Instance() {
    return gSettings;
}

// Deleting null does nothing, so calling this twice, or before Create, is harmless.
void TSettings::Destroy() {
    delete gSettings;
    gSettings = nullptr;
}

// A function added here needs its name in kLuaNames too: ClearLuaFunctions goes by that list
// alone, and a name left out would still point at this object after its destruction.
void TSettings::RegisterLuaFunctions(TWindowScript* script) {
    if (!script) return;
    script->RegisterFunction("CheatsEnabled", this, &TSettings::CheatsEnabled);
    script->RegisterFunction("ToggleFullScreen", this, &TSettings::ToggleFullScreen);
    script->RegisterFunction("ToggleSoundMute", this, &TSettings::ToggleSoundMute);
    script->RegisterFunction("ToggleLetterbox", this, &TSettings::ToggleLetterbox);
    script->RegisterFunction("ToggleCustomCursor", this, &TSettings::ToggleCustomCursor);
    script->RegisterFunction("SetCurrentGameMode", this, &TSettings::SetCurrentGameMode);
    script->RegisterFunction("GetNumUsers", this, &TSettings::GetNumUsers);
    script->RegisterFunction("CreateNewUser", this, &TSettings::CreateNewUser);
    script->RegisterFunction("SetCurrentUser", this, &TSettings::SetCurrentUser);
    script->RegisterFunction("ChangeCurrentUserName", this, &TSettings::ChangeCurrentUserName);
    script->RegisterFunction("DeleteUser", this, &TSettings::DeleteUser);
    script->RegisterFunction("IsNameInUse", this, &TSettings::IsNameInUse);
    script->RegisterFunction("QuitToMainMenu", this, &TSettings::QuitToMainMenu);
    script->RegisterFunction("NumMedalsToSubmit", this, &TSettings::NumMedalsToSubmit);
    script->RegisterFunction("NumEarnedMedals", this, &TSettings::NumEarnedMedals);
    // The script name and the method differ here: scripts asking for "GetMedalName" get the name
    // of a medal held by the client, while the static GetMedalName, which reads kMedals, is
    // reached as "GetHVMedalName".
    script->RegisterFunction("GetMedalName", this, &TSettings::GetMedalNameOf);
    script->RegisterFunction("GetMedalType", this, &TSettings::GetMedalType);
    script->RegisterFunction("GetMedalGameMode", this, &TSettings::GetMedalGameMode);
    script->RegisterFunction("GetMedalGameData", this, &TSettings::GetMedalGameData);
    script->RegisterFunction("GetHVGameModeName", this, &TSettings::GetHVGameModeName);
    script->RegisterFunction("GetHVMedalName", this, &TSettings::GetHVMedalName);
    script->RegisterFunction("isSoundMuted", this, &TSettings::isSoundMuted);
    script->RegisterFunction("isSetDifficulty", this, &TSettings::isSetDifficulty);
    script->RegisterFunction("showCustomCursor", this, &TSettings::showCustomCursor);
    script->RegisterFunction("TakePrefsNotice", this, &TSettings::TakePrefsNotice);
}

void TSettings::ClearLuaFunctions(TWindowScript* script) {
    if (!script) return;
    for (const char* name : kLuaNames)
        ClearLuaFunctionOf(script->GetOwnState(), name, this);
}

// Without a window script the number is dropped and not kept for later, so the limits set in the
// constructor reach only a script that exists by then.
void TSettings::SetScriptNumber(const char* name, int value) {
    if (TWindowScript* script = TWindowManager::PeekScript()) script->SetGlobalNumber(name, value);
}

// The scripts hold a copy of the count, not a live value, so this has to run after each step that
// can change the number of players: creation, deletion and a recovery of the file.
void TSettings::PublishPlayerCount() {
    SetScriptNumber("gCurrentPlayers", m_prefs->GetNumUsers());
}

// Mute works through the master volume alone, which leaves the sound and music group volumes as
// they were for the moment it is lifted.
void TSettings::SetMasterVolume(float volume) {
    if (TSoundManager* sound = PeekSoundManager()) sound->SetMasterVolume(volume);
}

void TSettings::Init() {
    // With neither key stored the game starts in full screen without letterbox. Only the value 1
    // counts as on.
    const bool full = m_prefs->GetInt("fullscreen", 1, kGlobals) == 1;
    const bool letterbox = m_prefs->GetInt("letterbox", 0, kGlobals) == 1;
    if (TPlatform* platform = TPlatform::PeekInstance())
        platform->SetDisplayMode(1024, 768, full, letterbox, 0);
    ApplyUserVolumes();
    // A repeated Init keeps the existing window, so there is one overlay for the destructor to
    // remove. Ownership stays with this object although the manager holds the pointer as well.
    if (!m_cursorWindow) {
        m_cursorWindow = new TCustomCursor();
        if (TWindowManager* manager = TWindowManager::PeekInstance())
            manager->AddOverlayWindow(m_cursorWindow);
    }
    ExportFlashVolume();
}

void TSettings::ExportFlashVolume() {
    if (gSettings) ExportFlashVolumeFile(*gSettings->m_prefs);
}

str TSettings::GetCurrentUserName() {
    return m_prefs->GetString("name", str(), kCurrent);
}

str TSettings::GetUserName(int index) {
    if (index < 0 || index >= m_prefs->GetNumUsers()) return str();
    return m_prefs->GetString("name", str(), index);
}

void TSettings::ApplyUserVolumes() {
    const int sound = m_prefs->GetInt("soundlevel", kDefaultVolume, kCurrent);
    const int music = m_prefs->GetInt("musiclevel", kDefaultVolume, kCurrent);
    const int off = m_prefs->GetInt("soundoff", 0, kCurrent);
    if (TSoundManager* manager = PeekSoundManager()) {
        // Levels are stored as whole numbers of 1000 and the manager takes fractions: the default
        // 750 becomes 0.75. Group 0 is sound and group 1 is music.
        manager->SetGroupVolume(0, static_cast<float>(sound) / 1000.0f);
        manager->SetGroupVolume(1, static_cast<float>(music) / 1000.0f);
        // A stored mute silences the game only while there is at least one player; otherwise the
        // master volume is 1.
        const bool muted = off == 1 && m_prefs->GetNumUsers() > 0;
        manager->SetMasterVolume(muted ? 0.0f : 1.0f);
    }
    UpdateSoundButtons(off);
}

// First finds the window that holds the two buttons, which depends on where the options menu was
// opened, then shows one of them. When no such window is on screen nothing changes, so callers
// need not know which menu is open.
void TSettings::UpdateSoundButtons(int muted) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    TWindow* screen = manager ? manager->GetScreenWindow() : nullptr;
    if (!screen) return;
    TWindow* target = nullptr;
    if (TWindow* options = screen->FindChildWindow("optionsmenu", -1)) {
        TWindow* parent = options->GetParent();
        if (parent && parent->GetName() == str("mainmenu")) target = parent;
        // Over the pause menu the buttons are looked up one level higher, in the pause menu's own
        // parent. An options menu under a parent of another name leaves the target null.
        if (parent && parent->GetName() == str("pausemenu")) target = parent->GetParent();
    } else {
        target = screen->FindChildWindow("mainmenu", -1);
    }
    if (!target) return;
    // 0 shows the first button and 1 the second; another number would hide both, so the stored
    // flag has to stay 0 or 1.
    if (TWindow* on = target->FindChildWindow("btnSoundOn", -1)) on->SetShown(muted == 0);
    if (TWindow* off = target->FindChildWindow("btnSoundOff", -1)) off->SetShown(muted == 1);
}

str TSettings::GetGameModeName(int index) {
    return index == 0 || index == 1 ? str(kGameModes[index]) : str();
}

str TSettings::GetMedalName(int index) {
    return index == 0 || index == 1 ? str(kMedals[index]) : str();
}

bool TSettings::CheatsEnabled() {
    return GetSettingBool(Setting::kCheatMode);
}

// The starting point is the platform's actual mode, not the stored choice. The new choice is
// stored only once the platform has accepted it, so a refused switch does not come back at the
// next Init.
bool TSettings::ToggleFullScreen() {
    TPlatform* platform = TPlatform::PeekInstance();
    if (!platform) return false;
    const bool target = !platform->IsFullScreen();
    if (!platform->SetFullScreen(target)) return false;
    m_prefs->SetInt("fullscreen", target ? 1 : 0, kGlobals, true);
    return true;
}

void TSettings::ToggleSoundMute() {
    const int was = m_prefs->GetInt("soundoff", 0, kCurrent);
    SetMasterVolume(was != 0 ? 1.0f : 0.0f);
    // Flips the flag: 0 gives (0 + 1) % 2 = 1 with the volume at 0, and 1 gives (1 + 1) % 2 = 0
    // with the volume at 1. The game state, the database and the buttons then all receive this
    // same value.
    const int now = (was + 1) % 2;
    if (TGameState* state = TGameState::GetInstance()) state->SetStateInt("mute", now);
    m_prefs->SetInt("soundoff", now, kCurrent, true);
    UpdateSoundButtons(now);
}

bool TSettings::ToggleLetterbox() {
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->SetLetterbox(false);
    return true;
}

bool TSettings::ToggleCustomCursor() {
    // The flag names the system cursor, so 0, which is also the default, means that the custom
    // cursors are in use and this call switches away from them.
    if (m_prefs->GetInt("setSystemCursor", 0, kCurrent) == 0) {
        m_prefs->SetInt("setSystemCursor", 1, kCurrent, true);
        UseSystemCursors();
    } else {
        m_prefs->SetInt("setSystemCursor", 0, kCurrent, true);
        LoadCustomCursors();
    }
    UpdateCursor();
    return true;
}

// Another index is ignored and the earlier mode stays, which keeps m_gameMode within 0 and 1 and
// in agreement with the mode name given to the client.
void TSettings::SetCurrentGameMode(int index) {
    if (index != 0 && index != 1) return;
    m_gameMode = index;
    m_hiscores->SetPlayerInfo(THvHiscores::kGameModeName, GetGameModeName(index));
}

int TSettings::GetNumUsers() {
    return m_prefs->GetNumUsers();
}

// Players are numbered from 0, so the current count is the index of the next one: with two players
// the name is written at index 2, and a count of 3 afterwards shows that it was accepted.
void TSettings::CreateNewUser(const str& name) {
    const int n = m_prefs->GetNumUsers();
    m_prefs->SetString("name", name, n, true);
    // A player the database refused (the game's limit) gets nothing else written for it.
    if (m_prefs->GetNumUsers() <= n) return;
    // The new player inherits the volumes of the one playing until now, so these must be read
    // before SetCurrentUser below. For a first player the index is negative and the globals are
    // asked, with 750 if they hold nothing. Mute is not inherited.
    const int cur = m_prefs->GetCurrentUser();
    const int previous = cur >= 0 ? cur : kGlobals;
    m_prefs->SetInt("soundlevel", m_prefs->GetInt("soundlevel", kDefaultVolume, previous), n, true);
    m_prefs->SetInt("musiclevel", m_prefs->GetInt("musiclevel", kDefaultVolume, previous), n, true);
    m_prefs->SetInt("soundoff", 0, n, true);
    // Lands on the previous current player (or the globals): the new one is not current yet.
    m_prefs->SetInt("setSystemCursor", 0, kCurrent, true);
    LoadCustomCursors();
    UpdateCursor();
    // From here on kCurrent means the new player, so the progress writes below must come after
    // this call. It also applies the volumes just copied.
    SetCurrentUser(n);
    // Progress already stored for this player is left alone; only a missing or zero entry gets the
    // starting values.
    if (m_prefs->GetInt(kUnlockedLevel1, 0, kCurrent) == 0) {
        m_prefs->SetInt(kUnlockedLevel1, 1, kCurrent, true);
        m_prefs->SetInt(kStarsLevel1, 0, kCurrent, true);
    }
    if (m_prefs->GetInt(kStartedVenue1, 0, kCurrent) == 0) m_prefs->SetInt(kStartedVenue1, 1, kCurrent, true);
    PublishPlayerCount();
}

// An index past the last player is ignored, but a negative one is accepted: DeleteUser passes -1
// when the last player has gone. With no player there is no stored mute to respect, so the master
// volume returns to 1.
void TSettings::SetCurrentUser(int index) {
    if (index >= m_prefs->GetNumUsers()) return;
    m_prefs->SetCurrentUser(index);
    if (index >= 0) {
        // The name is read through kCurrent, so the database must have switched players first.
        m_hiscores->SetPlayerInfo(THvHiscores::kPlayerName, GetCurrentUserName());
        ApplyUserVolumes();
    } else {
        SetMasterVolume(1.0f);
    }
    // The cursor choice belongs to the player, so it is loaded anew at each switch.
    if (m_prefs->GetInt("setSystemCursor", 0, kCurrent) == 0)
        LoadCustomCursors();
    else
        UseSystemCursors();
    UpdateCursor();
}

void TSettings::ChangeCurrentUserName(const str& name) {
    m_prefs->SetString("name", name, kCurrent, true);
}

void TSettings::DeleteUser(int index) {
    const int count = m_prefs->GetNumUsers();
    // An index that names no player has no scores to remove: its empty name must not match the
    // scores of every nameless entry.
    if (index >= 0 && index < count) {
        // Scores are found by name, so they have to be removed while the database can still supply
        // the name for this index.
        m_hiscores->RemoveUserScores(GetUserName(index));
        m_prefs->DeleteUser(index);
    }
    // The player before the deleted one becomes current, and index 0 wraps round to the last one
    // left. Of three players, deleting 2 selects 1; deleting 0 gives -1, then 2 - 1 = 1. Deleting
    // the only player leaves -1, which means none.
    int next = index - 1;
    if (next < 0) next = m_prefs->GetNumUsers() - 1;
    SetCurrentUser(next);
    PublishPlayerCount();
}

bool TSettings::IsNameInUse(const str& name) {
    // A player without a stored name reads as empty, so an empty name counts as in use when such a
    // player exists.
    for (int i = 0; i < m_prefs->GetNumUsers(); ++i)
        if (m_prefs->GetString("name", str(), i) == name) return true;
    return false;
}

// Closes modal windows from the top down until none is left or the top one has no parent.
void TSettings::QuitToMainMenu() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!manager) return;
    while (TModalWindow* top = manager->GetTopModal()) {
        if (!top->GetParent()) break;
        const int depth = manager->GetModalDepth();
        manager->CloseModal(top->GetTag());
        // If closing did not reduce the depth, the same window would come up again and the loop
        // would never end.
        if (manager->GetModalDepth() >= depth) break;
    }
}

int TSettings::NumMedalsToSubmit() {
    return m_hiscores->GetNumMedalsToSubmit();
}

int TSettings::NumEarnedMedals() {
    return m_hiscores->GetNumEarnedMedals();
}

// GetMedalInfo fills only the outputs that are not null, so each of these getters asks for a
// single field. The name stays empty if the client writes nothing.
str TSettings::GetMedalNameOf(int index) {
    str name;
    m_hiscores->GetMedalInfo(index, &name, nullptr, nullptr, nullptr);
    return name;
}

int TSettings::GetMedalType(int index) {
    // An index that names no medal answers -1, a type no medal has.
    int type = -1;
    m_hiscores->GetMedalInfo(index, nullptr, &type, nullptr, nullptr);
    return type;
}

str TSettings::GetMedalGameMode(int index) {
    str mode;
    m_hiscores->GetMedalInfo(index, nullptr, nullptr, &mode, nullptr);
    return mode;
}

str TSettings::GetMedalGameData(int index) {
    str data;
    m_hiscores->GetMedalInfo(index, nullptr, nullptr, nullptr, &data);
    return data;
}

// An instance method around the static one, because registration pairs a script name with an
// object and its member function.
str TSettings::GetHVGameModeName(int index) {
    return GetGameModeName(index);
}

str TSettings::GetHVMedalName(int index) {
    return GetMedalName(index);
}

// Answers from the current player's stored flag, not from the volume the sound manager is using.
bool TSettings::isSoundMuted() {
    return m_prefs->GetInt("soundoff", 0, kCurrent) == 1;
}

bool TSettings::isSetDifficulty() {
    return m_prefs->GetInt("selected_difficulty", 0, kCurrent) == 1;
}

// Before Init there is no cursor window, and the request is dropped, not remembered.
void TSettings::showCustomCursor(bool show) {
    if (m_cursorWindow) m_cursorWindow->SetShown(show);
}

str TSettings::TakePrefsNotice() {
    const TPrefsStorage::TNotice notice = m_prefs->TakeUnreadableFileNotice();
    // A recovery may have brought players back, some of them under names made for them.
    PublishPlayerCount();
    if (notice.IsEmpty()) return str();
    TPlatform* platform = TPlatform::PeekInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    // The paths show as they are, whatever markup characters they hold.
    auto shown = [](const std::string& path) {
        return TTextGraphic::EscapeMarkup(str(path.data(), static_cast<int>(path.size())));
    };
    const str file = shown(notice.file), kept = shown(notice.keptAside);
    str label;
    // A saved notice with no players left is "players_unreadable", with some left
    // "players_damaged". An unsaved one is "prefs_unsaved" if nothing was damaged; otherwise the
    // label depends on whether a copy was kept aside.
    if (notice.saved)
        label = m_prefs->GetNumUsers() == 0 ? "players_unreadable" : "players_damaged";
    else if (!notice.damaged)
        label = "prefs_unsaved";
    else
        label = notice.keptAside.empty() ? "players_damaged_stuck" : "players_damaged_unsaved";
    // The message's first value is the path that matters most to the player: the kept copy if
    // there is one to point to, else the preferences file itself.
    const str first = notice.saved ? kept : file;
    // Without a string table the bare label is returned, so the scripts still get a non-empty
    // answer and know that there is a notice.
    return table ? table->GetString(label, first, kept) : label;
}

} // namespace TS50
