#pragma once

#include "core/window/TButton.h"

namespace TS50 {

// The game's button ("Button", in place of the engine's): moving onto it takes its pressed look
// at once (its state is the hover state: a release is a click only after a press on the button)
// and plays the rollover sound, once per entry.
class KExtendedButton : public TButton {
public:
    static constexpr const char* kRolloverSound = "audio/sfx/buttonrollover";

    KExtendedButton();
    ~KExtendedButton() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    void OnStateChange(int newState, int oldState) override;

    bool IsRolloverPlayed() const { return m_rolloverPlayed; }

private:
    bool m_rolloverPlayed = false;
};

} // namespace TS50
