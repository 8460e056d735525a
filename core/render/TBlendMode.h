#pragma once

#include "core/base/TEnumNames.h"

namespace TS50 {

// How drawn pixels combine with the target's. The numbers are those effects store and particle
// scripts pass (see kBlendModeNames). kBlendNone is no mode: a draw state that keeps the effect's
// mode, or a state record not applied yet.
enum TBlendMode : int {
    kBlendNone = -1,
    kBlendAlpha = 0,
    kBlendOpaque = 1,
    kBlendAdditive = 2,
    kBlendInverseMultiply = 3,
    kBlendMultiply = 4,
    kBlendReplace = 5,
    kBlendAdaptive = 6,
};

// The modes a script may ask for, by number and name.
inline constexpr TEnumName<TBlendMode> kBlendModeNames[] = {
    {TBlendMode::kBlendAlpha, "alpha"},       {TBlendMode::kBlendOpaque, "opaque"},
    {TBlendMode::kBlendAdditive, "additive"}, {TBlendMode::kBlendInverseMultiply, "inverse multiply"},
    {TBlendMode::kBlendMultiply, "multiply"}, {TBlendMode::kBlendReplace, "replace"},
    {TBlendMode::kBlendAdaptive, "adaptive"},
};

} // namespace TS50
