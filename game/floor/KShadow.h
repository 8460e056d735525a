#pragma once

#include "game/sprites/KGameSprite.h"

namespace TS50 {

// The full-screen dimming picture ("backgrounds/dialogs/backgroundalpha") that dialogs put behind
// everything else.
class KShadow : public KGameSprite {
public:
    static constexpr const char* kImage = "backgrounds/dialogs/backgroundalpha";

    KShadow();
    ~KShadow() override;
};

} // namespace TS50
