#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class THvHiscores;
class TCustomCursor;
class TPrefsDB;
class TWindowScript;

// The game's settings object: the one owner of the preferences database, the high-score client
// and the custom cursor window. It keeps the current game mode and gives the menus' scripts their
// functions for players, sound, display, cursor and medals; other game code reaches the
// preferences and the high-score client through it as well. Main thread only.
class TSettings {
public:
    static constexpr int kMaxPlayers = 4;
    // The sound and music volumes a player starts with, of 1000.
    static constexpr int kDefaultVolume = 750;

    // Registers the scripts' functions, opens the preferences database ("encryptionkey" must be
    // set) and makes the stored current player current. Without a client the standard one is made.
    explicit TSettings(std::unique_ptr<THvHiscores> hiscores = nullptr);
    virtual ~TSettings();
    TSettings(const TSettings&) = delete;
    TSettings& operator=(const TSettings&) = delete;

    // Deletes the current instance, if any, and makes a new one.
    static TSettings* Create();
    // Null before Create and after Destroy.
    static TSettings* Instance();
    static void Destroy();

    // The display mode from the stored full-screen and letterbox choices, the current player's
    // volumes, the custom cursor window above every modal window, and the movie volume file.
    void Init();
    // Writes "user:flashvolume.xml" and loads it into the string table; nothing without an
    // instance.
    static void ExportFlashVolume();

    TPrefsDB* GetPrefs() const { return m_prefs.get(); }
    THvHiscores* GetHiscores() const { return m_hiscores.get(); }
    TCustomCursor* GetCursorWindow() const { return m_cursorWindow; }
    int GetCurrentGameMode() const { return m_gameMode; }

    str GetCurrentUserName();
    // Empty for an index that names no player.
    str GetUserName(int index);
    void ApplyUserVolumes();
    // Shows "btnSoundOn" or "btnSoundOff" in the menu on screen, as the mute state says.
    void UpdateSoundButtons(int muted);

    // The game-mode and medal names of the high-score service; empty outside 0 and 1.
    static str GetGameModeName(int index);
    static str GetMedalName(int index);

    // --- The scripts' functions ---
    bool CheatsEnabled();
    bool ToggleFullScreen();
    void ToggleSoundMute();
    bool ToggleLetterbox();
    bool ToggleCustomCursor();
    void SetCurrentGameMode(int index);
    int GetNumUsers();
    void CreateNewUser(const str& name);
    void SetCurrentUser(int index);
    void ChangeCurrentUserName(const str& name);
    void DeleteUser(int index);
    bool IsNameInUse(const str& name);
    void QuitToMainMenu();
    int NumMedalsToSubmit();
    int NumEarnedMedals();
    str GetMedalNameOf(int index);
    int GetMedalType(int index);
    str GetMedalGameMode(int index);
    str GetMedalGameData(int index);
    str GetHVGameModeName(int index);
    str GetHVMedalName(int index);
    bool isSoundMuted();
    bool isSetDifficulty();
    void showCustomCursor(bool show);
    // What the player is to be told of the preferences file, once, in the string table's words:
    // that it could not be read, or only in part, and where it was kept, or that nothing of this
    // session can be saved; empty when there is nothing new to tell.
    str TakePrefsNotice();

private:
    void RegisterLuaFunctions(TWindowScript* script);
    void ClearLuaFunctions(TWindowScript* script);
    // Sets a global of the window script to a number.
    static void SetScriptNumber(const char* name, int value);
    void PublishPlayerCount();
    void SetMasterVolume(float volume);

    TCustomCursor* m_cursorWindow = nullptr;
    std::unique_ptr<TPrefsDB> m_prefs;
    std::unique_ptr<THvHiscores> m_hiscores;
    int m_gameMode = 0;
};

} // namespace TS50
