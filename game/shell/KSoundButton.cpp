/*
 * Shows one half of a pair of sound buttons according to the current player's "soundoff"
 * preference and swaps the halves on a click. The style's type text, stored in m_buttonType before
 * the first click, decides both the initial visibility and which sibling a click reveals.
 */
#include "game/shell/KSoundButton.h"

#include "core/system/TPrefsDB.h"
#include "core/window/TWindowStyle.h"
#include "game/shell/TSettings.h"

namespace TS50 {

KSoundButton::KSoundButton() = default;

KSoundButton::~KSoundButton() = default;

TWindow* KSoundButton::Create() {
    return new KSoundButton();
}

TClassId KSoundButton::ClassId() {
    return ClassIdOf(&KSoundButton::Create);
}

const char* KSoundButton::GetTypeName() const {
    return "KSoundButton";
}

bool KSoundButton::IsA(TClassId id) const {
    return id == ClassId() || TButton::IsA(id);
}

bool KSoundButton::IsKindOf(TClassId id) const {
    return IsA(id);
}

void KSoundButton::PostChildrenInit(const TWindowStyle& style) {
    m_buttonType = style.GetString("typeButton", str());
    TSettings* settings = TSettings::Instance();
    // Missing settings or a missing preference count as not muted, and so does a value other than
    // 1.
    const bool muted = settings && settings->GetPrefs()->GetInt("soundoff", 0, TPrefsDB::kCurrentUser) == 1;
    if (m_buttonType == str("on")) SetShown(!muted);
    if (m_buttonType == str("off")) SetShown(muted);
    TButton::PostChildrenInit(style);
}

bool KSoundButton::Click() {
    if (TSettings* settings = TSettings::Instance()) settings->ToggleSoundMute();
    // The swap doesn't read the preference again: it relies on the visible button having matched
    // the mute state before the click. A missing parent or partner leaves only this button hidden.
    SetShown(false);
    // A button of another type has no partner: it only toggles the mute state and hides itself.
    const char* partnerName = m_buttonType == str("on")    ? "btnSoundOff"
                              : m_buttonType == str("off") ? "btnSoundOn"
                                                           : nullptr;
    if (partnerName && GetParent())
        if (auto* partner = CheckedCast<KSoundButton>(GetParent()->FindChildWindow(partnerName, -1)))
            partner->SetShown(true);
    return TButton::Click();
}

} // namespace TS50
