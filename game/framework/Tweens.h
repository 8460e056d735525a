#pragma once

#include "core/base/TVec2.h"

#include <memory>

namespace TS50 {

class KEntityDisplay;
class KEntityUpdate;

// Small animations that run on the timed messages of a host entity, so that they advance with
// its steps and wait while it is paused. A run keeps its target alive; removing the host's
// messages of the run's name, or destroying the host, ends it. All runs of one kind on one host
// share the name.
extern const char* const kTweenFadeInOut; // "fadeInOut"
extern const char* const kTweenMove;      // "move"
extern const char* const kTweenScale;     // "scale"

// Moves the sprite's opacity by `step` every `interval` ms until it reaches `upper` or `lower`,
// then turns back. count: -1 runs forever, N >= 1 runs N legs (0 runs one). A leg that ends
// removes every fade message of the host, so only the run that turned goes on.
void TweenFadeInOut(KEntityUpdate& host, std::shared_ptr<KEntityDisplay> sprite, int interval, float step,
                    float upper, float lower, int count);
// Moves the target by 16 x velocity x factor now and at every host step, with no end of its own.
void TweenMove(std::shared_ptr<KEntityDisplay> target, KEntityUpdate& host, const TVec2& velocity,
               float factor);
// Scales the sprite's transform by 1 + step now and at every host step, turning when the
// running scale `current` passes `upper` or `lower`. count: -1 turns forever, N >= 1 allows N
// turns; anything else does nothing.
void TweenScale(std::shared_ptr<KEntityDisplay> sprite, KEntityUpdate& host, float step, float upper,
                float lower, int count, float current);

} // namespace TS50
