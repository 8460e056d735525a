/*
 * Links the player list in the settings to the window scripts. The constructor publishes three
 * functions and the player count, and once the children are built the names go to the script's
 * UpdatePlayerChoices. In the other direction, the scripts ask which slot button is on and which
 * name belongs to it, and the destructor takes the functions back.
 */
#include "game/shell/TChoosePlayer.h"

#include "core/script/TWindowScript.h"
#include "core/system/TPrefsDB.h"
#include "core/window/TButton.h"
#include "core/window/TWindowManager.h"
#include "game/shell/TSettings.h"

#include <algorithm>
#include <vector>

namespace TS50 {

namespace {
// Must list the same names as the constructor registers, because the destructor clears just these.
const char* const kLuaNames[] = {"SetPlayerChoices", "GetCurrentSelectedUser", "GetSelectedPlayerName"};

TPrefsDB* Prefs() {
    TSettings* settings = TSettings::Instance();
    return settings ? settings->GetPrefs() : nullptr;
}
} // namespace

TChoosePlayer::TChoosePlayer() {
    TWindowScript* script = TWindowManager::PeekScript();
    if (!script) return;
    script->RegisterFunction("SetPlayerChoices", this, &TChoosePlayer::SetPlayerChoices);
    script->RegisterFunction("GetCurrentSelectedUser", this, &TChoosePlayer::GetCurrentSelectedUser);
    script->RegisterFunction("GetSelectedPlayerName", this, &TChoosePlayer::GetSelectedPlayerName);
    TPrefsDB* prefs = Prefs();
    script->SetGlobalNumber("gCurrentPlayers", prefs ? prefs->GetNumUsers() : 0);
}

TChoosePlayer::~TChoosePlayer() {
    // The functions are bound to this object, so a script that called one after its destruction
    // would reach a dead window.
    if (TWindowScript* script = TWindowManager::PeekScript())
        for (const char* name : kLuaNames)
            ClearLuaFunctionOf(script->GetOwnState(), name, this);
}

TWindow* TChoosePlayer::Create() {
    return new TChoosePlayer();
}

TClassId TChoosePlayer::ClassId() {
    return ClassIdOf(&TChoosePlayer::Create);
}

const char* TChoosePlayer::GetTypeName() const {
    return "TChoosePlayer";
}

bool TChoosePlayer::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TChoosePlayer::IsKindOf(TClassId id) const {
    return IsA(id);
}

void TChoosePlayer::PostChildrenInit(const TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    SetPlayerChoices();
}

void TChoosePlayer::SetPlayerChoices() {
    TSettings* settings = TSettings::Instance();
    TWindowScript* script = TWindowManager::PeekScript();
    if (!settings || !script) return;
    const int count = settings->GetPrefs()->GetNumUsers();
    const int current = settings->GetPrefs()->GetCurrentUser();
    // Every name reaches the description as a value, whatever it holds.
    std::vector<str> names;
    // At most kSlots names are sent, yet the script gets the full count: with 6 users it receives
    // 6 and four names, so it must not index the names by the count.
    for (int i = 0; i < std::min(count, kSlots); ++i)
        names.push_back(settings->GetUserName(i));
    script->CallFunction("UpdatePlayerChoices", current, count, names);
}

int TChoosePlayer::GetCurrentSelectedUser() {
    // The lowest slot wins if several buttons are on, and a slot without a button is skipped. A
    // result of 0 can also mean that none is on.
    for (int slot = 0; slot < kSlots; ++slot)
        if (auto* button = CheckedCast<TButton>(FindChildWindow(str::Printf("button%d", slot), -1));
            button && button->IsOn())
            return slot;
    return 0;
}

str TChoosePlayer::GetSelectedPlayerName() {
    TSettings* settings = TSettings::Instance();
    return settings ? settings->GetUserName(GetCurrentSelectedUser()) : str();
}

} // namespace TS50
