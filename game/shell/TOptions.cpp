/*
 * Connects the options widgets with the platform, the preferences and the sound manager.
 * PostChildrenInit loads the stored state into the widgets, OnMessage applies a slider's value to
 * its sound group, and SaveVolumes writes the values back when a script asks. Hearing a change and
 * storing it are thus separate: a moved slider is heard at once but kept only after SaveVolumes.
 */
#include "game/shell/TOptions.h"

#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSoundManager.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/window/TButton.h"
#include "core/window/TMessage.h"
#include "core/window/TWindowManager.h"
#include "game/menus/KCustomSlider.h"
#include "game/shell/TSettings.h"

namespace TS50 {

namespace {

// A volume slider, the preference it keeps and the sound group it sets.
struct TVolumeSlider {
    // Both the child window's name and the command text its messages are matched by.
    const char* window;
    const char* key;
    int group;
};
// Loading, live changes and saving all loop over this table, so a further volume needs only a row
// here and a slider of that name.
const TVolumeSlider kSliders[] = {{"sfxlevelslider", "soundlevel", 0}, {"musiclevelslider", "musiclevel", 1}};

TPrefsDB* Prefs() {
    TSettings* settings = TSettings::Instance();
    return settings ? settings->GetPrefs() : nullptr;
}

} // namespace

TOptions::TOptions() {
    if (TWindowScript* script = TWindowManager::PeekScript())
        script->RegisterFunction("SaveVolumes", this, &TOptions::SaveVolumes);
}

TOptions::~TOptions() {
    // SaveVolumes is bound to this dialog, so the script's entry has to go with it.
    if (TWindowScript* script = TWindowManager::PeekScript())
        ClearLuaFunctionOf(script->GetOwnState(), "SaveVolumes", this);
}

TWindow* TOptions::Create() {
    return new TOptions();
}

TClassId TOptions::ClassId() {
    return ClassIdOf(&TOptions::Create);
}

const char* TOptions::GetTypeName() const {
    return "TOptions";
}

bool TOptions::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TOptions::IsKindOf(TClassId id) const {
    return IsA(id);
}

void TOptions::PostChildrenInit(const TWindowStyle& style) {
    TPrefsDB* prefs = Prefs();
    if (auto* fullScreen = CheckedCast<TButton>(FindChildWindow("fullscreen", -1))) {
        TPlatform* platform = TPlatform::PeekInstance();
        // Read from the platform's present state rather than from a preference; without a platform
        // the box is off.
        fullScreen->SetToggleState(platform && platform->IsFullScreen());
    }
    if (auto* mute = CheckedCast<TButton>(FindChildWindow("mutebox", -1)))
        mute->SetToggleState(prefs && prefs->GetInt("soundoff", 0, TPrefsDB::kCurrentUser) == 1);
    // Set with their messages, so that the volumes apply as the dialog opens.
    for (const TVolumeSlider& volume : kSliders) {
        auto* slider = CheckedCast<KCustomSlider>(FindChildWindow(volume.window, -1));
        if (!slider) continue;
        // The default applies both when the player has no stored level and when there are no
        // preferences at all.
        const int level = prefs ? prefs->GetInt(volume.key, TSettings::kDefaultVolume, TPrefsDB::kCurrentUser)
                                : TSettings::kDefaultVolume;
        // Stored levels run to 1000 and slider values to 1, so a level of 500 puts the slider at
        // 0.5.
        slider->SetValue(static_cast<float>(level) / 1000.0f, false);
    }
    TWindow::PostChildrenInit(style);
}

// Returns true only for a value change of a known slider that exists; other messages are reported
// as not handled.
bool TOptions::OnMessage(TMessage* message) {
    if (message->GetKind() != TMessage::kSliderValChanged) return false;
    for (const TVolumeSlider& volume : kSliders) {
        if (!(message->GetCommand() == str(volume.window))) continue;
        auto* slider = CheckedCast<KCustomSlider>(FindChildWindow(volume.window, -1));
        if (!slider) return false;
        // The volume comes from the slider, not from the message, so the group gets the value the
        // slider holds now.
        if (TSoundManager* sound = PeekSoundManager())
            sound->SetGroupVolume(volume.group, slider->GetValue());
        return true;
    }
    return false;
}

int TOptions::LevelOf(float value) {
    // Truncated, with a tolerance far below one step: a level read into a slider and saved again
    // stays the same (253 / 1000 as a float is a hair below 0.253).
    return static_cast<int>(static_cast<double>(value) * 1000.0 + 1e-3);
}

void TOptions::SaveVolumes() {
    TPrefsDB* prefs = Prefs();
    if (!prefs) return;
    // A slider missing from the description leaves its stored level untouched.
    for (const TVolumeSlider& volume : kSliders)
        if (auto* slider = CheckedCast<KCustomSlider>(FindChildWindow(volume.window, -1)))
            prefs->SetInt(volume.key, LevelOf(slider->GetValue()), TPrefsDB::kCurrentUser, true);
}

} // namespace TS50
