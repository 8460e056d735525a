#pragma once

#include "game/shell/KWindow.h"

namespace TS50 {

// The window a level is played in ("GameWindow"). Once built it throws the previous screen's
// entity tree away and makes the game's main entity under a fresh root, which builds the level
// of "gCurrentLevel"; from then on it drives and draws that tree. Its update runs at most once
// every 16 ms; it does not record the clock, so its first update hands the root the whole clock
// time, which the root's limit of five steps absorbs.
class KGame : public KWindow {
public:
    static constexpr int kUpdateInterval = 16;

    KGame();
    ~KGame() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void PostChildrenInit(const TWindowStyle& style) override;
};

} // namespace TS50
