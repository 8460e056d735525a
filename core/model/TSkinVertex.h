#pragma once

#include <cstdint>

namespace TS50 {

// The bone influences on one vertex of a skin: up to four palette indices and their weights. The
// influences end at the first weight of 0. Index kNoBone means no influence: a vertex whose
// influences are all of it (the default record) keeps its bind pose.
struct TSkinVertex {
    static constexpr uint16_t kNoBone = 0xFFFF;
    static constexpr int kInfluences = 4;

    uint16_t indices[kInfluences] = {kNoBone, kNoBone, kNoBone, kNoBone};
    float weights[kInfluences] = {1.0f, 0.0f, 0.0f, 0.0f};
};

} // namespace TS50
