#pragma once

#include "game/framework/KEntityInput.h"

namespace TS50 {

// A passive layer that the game's main entity puts above the level screen: it never takes a press
// or a move, so they go on to what lies below.
class KBackground : public KEntityInput {
public:
    KBackground();
    ~KBackground() override;

    bool OnMouseDown(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
};

} // namespace TS50
