#pragma once

#include "game/shell/KWindow.h"

namespace TS50 {

// The venue map ("DialogMetaMap"), on which the player picks a level of a venue. Its look, its
// buttons and the venue switching are the window description's (scripts/metamap.lua): one "Button"
// per level, named by the level's number, holding the pictures "image0" to "image2". The window
// starts a fresh entity tree holding only the level tutorial, shows the venue "getLastPlayVenue"
// names, enables the buttons of the unlocked levels (and selects the highest in "gCurrentLevel")
// and, with the setting "cheat" on, takes two keys: U opens every level of the venue for this visit
// of the map, Z plays "gCurrentLevel".
class KDialogMetaMap : public KWindow {
public:
    static constexpr int kButtonWidth = 90;
    static constexpr int kButtonHeight = 102;
    // The engine's key codes of U and Z.
    static constexpr int kKeyU = 'U';
    static constexpr int kKeyZ = 'Z';

    KDialogMetaMap();
    ~KDialogMetaMap() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void PostChildrenInit(const TWindowStyle& style) override;
    bool OnKeyDown(int8_t key, int modifiers) override;

private:
    // The venue's level buttons as the player's progress has them.
    void PrepareLevelButtons();
    // Opens every locked level of the venue until the map is built again.
    void UnlockVenue();
};

} // namespace TS50
