/*
 * Answers the L key, when the cheat setting is on, by writing the replay switch's state into a
 * tutorial pop-up; the key counts as handled even without that pop-up.
 */
#include "game/level/KReplay.h"

#include "core/system/SettingKeys.h"
#include "core/system/Settings.h"
#include "game/level/KTutorial.h"
#include "game/sprites/TextCreation.h"

namespace TS50 {

KReplay::KReplay() = default;

KReplay::~KReplay() = default;

bool KReplay::OnKeyDown(int key) {
    if (key != kKeyL || !GetSettingBool(Setting::kCheat)) return false;
    if (const std::shared_ptr<KEntityDisplay> popup = KTutorial::GetInstance()->ShowPopup("CHEAT_TAB"))
        SetChildText("tab_textInfo", m_replayOn ? "Replay On" : "Replay Off", popup);
    return true;
}

} // namespace TS50
