#pragma once

#include "core/window/TWindow.h"

namespace TS50 {

// The options dialog ("OptionsWindow"). When its description is built it sets the check boxes
// "fullscreen" and "mutebox" from the display and the current player's mute choice, and the
// sliders "sfxlevelslider" and "musiclevelslider" from the player's volumes; a slider that moves
// sets its sound group's volume at once. The scripts' SaveVolumes stores both volumes for the
// current player.
class TOptions : public TWindow {
public:
    TOptions();
    ~TOptions() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void PostChildrenInit(const TWindowStyle& style) override;
    // A volume slider's value message sets its group's volume.
    bool OnMessage(TMessage* message) override;

    // "soundlevel" and "musiclevel" of the current player, from the sliders (0 to 1000).
    void SaveVolumes();
    // The stored level (0 to 1000) of a slider value, truncated.
    static int LevelOf(float value);
};

} // namespace TS50
