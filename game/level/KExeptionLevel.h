#pragma once

#include "game/level/KExeptionGame.h"

namespace TS50 {

// A level's files could not be read.
class KExeptionLevel : public KExeptionGame {
public:
    explicit KExeptionLevel(const str& message);
    ~KExeptionLevel() override;
};

} // namespace TS50
