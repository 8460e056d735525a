#pragma once

#include "core/window/TWindow.h"

namespace TS50 {

// The menus' player-choice panel ("ChoosePlayerWindow"). It hands the players' names to its
// description, which must define UpdatePlayerChoices (current index, count, names) and hold one
// toggle or radio button per player slot, "button0" to "button3", and it tells the description
// which of them is selected.
class TChoosePlayer : public TWindow {
public:
    static constexpr int kSlots = 4;

    TChoosePlayer();
    ~TChoosePlayer() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void PostChildrenInit(const TWindowStyle& style) override;

    // The scripts' functions.
    void SetPlayerChoices();
    // The slot of the first player button that is on; 0 when none is.
    int GetCurrentSelectedUser();
    str GetSelectedPlayerName();
};

} // namespace TS50
