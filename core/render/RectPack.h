#pragma once

#include <vector>

#include "core/render/TImageInfo.h"

namespace TS50 {

// Packs the records into the page (left, top, right, bottom), largest first, turning records a
// quarter turn where the cut rules say so and leaving a one-pixel gap between neighbours.
// Reorders the list: the placed records in the tree's pre-order, then the unplaced ones in the
// order they failed. Placed records get their rectangle (and rotated flag); the others keep
// theirs. Returns the number placed.
int RectPack(int left, int top, int right, int bottom, std::vector<TImageInfo*>& records);

} // namespace TS50
