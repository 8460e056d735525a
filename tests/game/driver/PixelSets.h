#pragma once

#include "tests/game/driver/PlayerEye.h"

#include <string>

// Sets of screen pixels as PlayerEye answers them (each y * kWidth + x, in row order): their box,
// and the pixels two of them share or do not.
namespace PixelSets {

// Their bounding box and how many there are; nothing seen for none.
PlayerEye::Sight BoxOf(const PlayerEye::Pixels& pixels);
// A box as a log line gives it: "(left,top)-(right,bottom)".
std::string Box(const PlayerEye::Sight& s);
// The pixels of `a` that are in `b` too.
PlayerEye::Pixels Common(const PlayerEye::Pixels& a, const PlayerEye::Pixels& b);
// The pixels of `a` that are not in `b`.
PlayerEye::Pixels Apart(const PlayerEye::Pixels& a, const PlayerEye::Pixels& b);

} // namespace PixelSets
