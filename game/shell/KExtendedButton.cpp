#include "game/shell/KExtendedButton.h"

#include "core/sound/TSound.h"
#include "game/assets/GameSounds.h"
#include "game/assets/KGameAssetSound.h"

namespace TS50 {

KExtendedButton::KExtendedButton() = default;

KExtendedButton::~KExtendedButton() = default;

TWindow* KExtendedButton::Create() {
    return new KExtendedButton();
}

TClassId KExtendedButton::ClassId() {
    return ClassIdOf(&KExtendedButton::Create);
}

const char* KExtendedButton::GetTypeName() const {
    return "KExtendedButton";
}

bool KExtendedButton::IsA(TClassId id) const {
    return id == ClassId() || TButton::IsA(id);
}

bool KExtendedButton::IsKindOf(TClassId id) const {
    return IsA(id);
}

bool KExtendedButton::OnMouseMove(const TPoint& point) {
    const TPoint inParent(GetLeft() + point.x, GetTop() + point.y);
    const TRect screen = GetScreenRect();
    const bool inside = inParent.x >= screen.left && inParent.x < screen.right && inParent.y >= screen.top &&
                        inParent.y < screen.bottom;
    if (!inside || m_rolloverPlayed) return TButton::OnMouseMove(point);
    // Hovering alone gives the pressed look (OnStateChange), never the pressed state: only a press
    // on the button makes the release over it a click.
    TButton::OnMouseMove(point);
    if (std::shared_ptr<KGameAssetSound> asset = GetSoundAsset(kRolloverSound)) {
        if (std::shared_ptr<TSound> sound = asset->GetSound()) sound->Stop();
        TS50::PlaySound(kRolloverSound, false);
        m_rolloverPlayed = true;
    }
    return true;
}

void KExtendedButton::OnStateChange(int newState, int oldState) {
    // The mouse coming over the button (or resting there) shows the pressed picture, without the
    // button's own rollover sound; after a click it shows the rollover picture.
    if (newState == kHover && oldState != kPressed) newState = kPressed;
    TButton::OnStateChange(newState, oldState);
}

bool KExtendedButton::OnMouseLeave() {
    m_rolloverPlayed = false;
    return TButton::OnMouseLeave();
}

} // namespace TS50
