#include "game/shell/KDialogMetaMap.h"

#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "core/window/ImageTextureAccess.h"
#include "core/window/TImage.h"
#include "core/window/TWindowManager.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KTutorial.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/ScriptGlobals.h"
#include "game/progress/Venue.h"
#include "game/shell/KExtendedButton.h"

#include <cstdint>
#include <lua.hpp>

namespace TS50 {

namespace {

const char* const kSelectVenue = "selectVenue";
// The pictures of an open level's door, image0 to image2.
const char* const kOpenLook[] = {"buttons/metamap/buttonmetamapdown", "buttons/metamap/buttonmetamaprollover",
                                 "buttons/metamap/buttonmetamapup"};

bool IsUnlocked(int level) {
    return KGameGlobal::GetInstance()->GetUserInt(str(kProgressUnlockedLevel) + str::FromInt(level), 0) != 0;
}

// The venue's first level; 0 for a venue the game does not have, whose levels have no buttons.
int FirstLevelOf(int venue) {
    if (venue < kVelvetParlour || venue > kVenueCount) return 0;
    return FirstLevelOfVenue(venue);
}

void SelectLevel(int level) {
    if (TWindowScript* script = TWindowManager::PeekScript()) script->SetGlobalNumber("gCurrentLevel", level);
}

void SetEnabled(TWindow* window, bool enabled) {
    window->SetFlags(enabled ? window->GetFlags() | TWindow::kEnabled
                             : window->GetFlags() & ~TWindow::kEnabled);
}

} // namespace

KDialogMetaMap::KDialogMetaMap() {
    SetConstructionFlags(kFocusable);
    // The previous screen's entity tree goes; the map's holds the level tutorial alone.
    KGameLogic::ClearInstances();
    KGameLogic::GetInstance()->AddChild(KTutorial::GetInstance(), 0);
    // The developer's replay toggle goes with the tutorial into the level played next.
    KTutorial::GetInstance()->CreateReplay();
    KGameGlobal::GetInstance()->SetInGame(false);
    if (TWindowScript* script = TWindowManager::PeekScript())
        script->SetGlobalNumber("gCurrentVenue",
                                LuaBind::Arg<int>::Truncate(KGameGlobal::GetInstance()->GetLastPlayVenue()));
}

KDialogMetaMap::~KDialogMetaMap() {
    if (TWindowScript* script = TWindowManager::PeekScript()) {
        lua_State* L = script->GetOwnState();
        lua_pushnil(L);
        lua_setglobal(L, kSelectVenue);
    }
}

TWindow* KDialogMetaMap::Create() {
    return new KDialogMetaMap();
}

TClassId KDialogMetaMap::ClassId() {
    return ClassIdOf(&KDialogMetaMap::Create);
}

const char* KDialogMetaMap::GetTypeName() const {
    return "KDialogMetaMap";
}

bool KDialogMetaMap::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool KDialogMetaMap::IsKindOf(TClassId id) const {
    return IsA(id);
}

void KDialogMetaMap::PostChildrenInit(const TWindowStyle& style) {
    TWindow::PostChildrenInit(style);
    PrepareLevelButtons();
}

void KDialogMetaMap::PrepareLevelButtons() {
    const int first = FirstLevelOf(CurrentVenue());
    if (first == 0) return;
    const auto levelButton = [this](int level) -> TButton* {
        TWindow* window = FindChildWindow(str::FromInt(level), -1);
        return window && window->IsA(KExtendedButton::ClassId()) ? static_cast<TButton*>(window) : nullptr;
    };

    if (ScriptGlobalInt("gNextVenueMetamap") == 1) {
        // Straight from the last town of a venue: the next venue's first level, chosen.
        TButton* button = levelButton(first);
        if (!button) return;
        if (!IsUnlocked(first)) {
            SetEnabled(button, false);
        } else {
            button->SetToggleState(true);
            SelectLevel(first);
        }
        button->SetSize(kButtonWidth, kButtonHeight);
        // The venue's other doors are locked too (the town led here from its first level): they
        // take no press.
        for (int level = first + 1; level < first + kLevelsPerVenue; ++level)
            if (TButton* other = levelButton(level); other && !IsUnlocked(level)) SetEnabled(other, false);
        return;
    }

    // Every door of the venue, venue 2's as well: a locked level's door takes no press.
    for (int level = first; level < first + kLevelsPerVenue; ++level) {
        TButton* button = levelButton(level);
        if (!button) continue;
        if (!IsUnlocked(level)) {
            SetEnabled(button, false);
        } else {
            button->SetToggleState(false);
            SelectLevel(level);
        }
        button->SetSize(kButtonWidth, kButtonHeight);
    }
}

void KDialogMetaMap::UnlockVenue() {
    const int first = FirstLevelOf(CurrentVenue());
    if (first == 0) return;
    for (int level = first; level < first + kLevelsPerVenue; ++level) {
        TWindow* window = FindChildWindow(str::FromInt(level), -1);
        if (!window || !window->IsA(KExtendedButton::ClassId())) continue;
        auto* button = static_cast<TButton*>(window);
        if (IsUnlocked(level)) {
            button->SetToggleState(true);
            SelectLevel(level);
            continue;
        }
        SetEnabled(button, true);
        for (int i = 0; i < 3; ++i) {
            TWindow* image = button->FindChildWindow(str::Printf("image%d", i), -1);
            if (image && image->IsA(TImage::ClassId()))
                static_cast<TImage*>(image)->SetImage(LoadImageTexture(kOpenLook[i], str()), 1.0f);
        }
    }
}

bool KDialogMetaMap::OnKeyDown(int8_t key, int modifiers) {
    if (!GetSettingBool(Setting::kCheat)) return false;
    if (key == kKeyU) {
        UnlockVenue();
        return true;
    }
    if (key == kKeyZ) {
        // As the chosen level's door: behind the loading screen, which brings the venue's pictures.
        if (TWindowScript* script = TWindowManager::PeekScript())
            script->CallFunction("playLevel", CurrentLevel());
        return true;
    }
    return false;
}

} // namespace TS50
