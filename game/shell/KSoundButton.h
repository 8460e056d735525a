#pragma once

#include "core/window/TButton.h"

namespace TS50 {

// One of the menu's pair of sound buttons, "btnSoundOn" (style "typeButton" = "on") and
// "btnSoundOff" ("off"): only the one that matches the mute state shows. A click toggles the
// mute state and swaps the pair.
class KSoundButton : public TButton {
public:
    KSoundButton();
    ~KSoundButton() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void PostChildrenInit(const TWindowStyle& style) override;
    bool Click() override;

    const str& GetButtonType() const { return m_buttonType; }

private:
    str m_buttonType;
};

} // namespace TS50
