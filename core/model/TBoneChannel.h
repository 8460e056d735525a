#pragma once

#include "core/base/TQuat.h"
#include "core/base/TVec3.h"
#include "core/base/str.h"

#include <vector>

namespace TS50 {

// The keys of one animated bone: key i is rotation i, translation i and scale i. The number of
// rotations is the channel's key count; a channel with fewer translations or scales than that is not
// made into an animation.
struct TBoneChannel {
    str nodeName;
    std::vector<TQuat> rotations;
    std::vector<TVec3> translations;
    std::vector<TVec3> scales;

    size_t KeyCount() const { return rotations.size(); }
};

} // namespace TS50
