/*
 * Animates sprites by queueing closures as named messages on a host entity. A fade leg is one
 * repeating message that, at a bound, is removed and replaced by one with the step reversed. Move
 * and scale instead apply a step at once, then queue a message that calls them again. The closures
 * keep a raw pointer to the host and hold the target through TweenTarget.
 */
#include "game/framework/Tweens.h"

#include "game/framework/KEntityUpdate.h"
#include "game/framework/KGameLogic.h"

namespace TS50 {

const char* const kTweenFadeInOut = "fadeInOut";
const char* const kTweenMove = "move";
const char* const kTweenScale = "scale";

namespace {
// How a pending message holds its target: strongly, except when the target is the host, whose
// own message must not keep it alive (the message goes with the host anyway).
class TweenTarget {
public:
    TweenTarget(std::shared_ptr<KEntityDisplay> target, KEntityUpdate& host) {
        if (target.get() == static_cast<KEntityDisplay*>(&host))
            m_weak = target;
        else
            m_strong = std::move(target);
    }
    // Null once a target that is the host itself has expired; the closures then skip their step.
    std::shared_ptr<KEntityDisplay> Get() const { return m_strong ? m_strong : m_weak.lock(); }

private:
    std::shared_ptr<KEntityDisplay> m_strong;
    std::weak_ptr<KEntityDisplay> m_weak;
};

void FadeInOutStep(KEntityUpdate& host, const std::shared_ptr<KEntityDisplay>& sprite, int interval,
                   float step, float upper, float lower, int count) {
    float alpha = sprite->GetAlpha() + step;
    if (alpha > upper) alpha = upper;
    if (alpha < lower) alpha = lower;
    sprite->SetAlpha(alpha);
    // The clamp above makes these exact comparisons work: alpha equals a bound once it reaches or
    // passes it.
    if (alpha != lower && alpha != upper) return;
    // Removal goes by name, so it must come before the restart or it would take the new leg's
    // message too. With count 2, the first end leaves 1 and starts a second leg, whose end leaves
    // 0 and stops; -1 is not decremented.
    host.RemoveMessage(kTweenFadeInOut);
    if (count > 0) --count;
    if (count != 0) TweenFadeInOut(host, sprite, interval, -step, upper, lower, count);
}
} // namespace

void TweenFadeInOut(KEntityUpdate& host, std::shared_ptr<KEntityDisplay> sprite, int interval, float step,
                    float upper, float lower, int count) {
    if (!sprite) return;
    // The message lives in the host's own queue, so the host outlives every call of it.
    KEntityUpdate* owner = &host;
    TweenTarget target(std::move(sprite), host);
    host.AddMessage(
        -1, kTweenFadeInOut,
        [owner, target, interval, step, upper, lower, count] {
            if (auto sprite = target.Get())
                FadeInOutStep(*owner, sprite, interval, step, upper, lower, count);
        },
        interval);
}

void TweenMove(std::shared_ptr<KEntityDisplay> target, KEntityUpdate& host, const TVec2& velocity,
               float factor) {
    if (!target) return;
    const TVec2 position =
        target->GetPosition() + (velocity * static_cast<float>(KGameLogic::kStep)) * factor;
    target->SetPosition(position);
    KEntityUpdate* owner = &host;
    TweenTarget held(std::move(target), host);
    host.AddMessage(
        1, kTweenMove,
        [owner, held, velocity, factor] {
            if (auto target = held.Get()) TweenMove(target, *owner, velocity, factor);
        },
        0);
}

void TweenScale(std::shared_ptr<KEntityDisplay> sprite, KEntityUpdate& host, float step, float upper,
                float lower, int count, float current) {
    if (!sprite || !(count > 0 || count == -1)) return;
    // The turn is tested before the step: with upper 1.05, step 0.1 and current 1.1, step becomes
    // -0.1 and current goes back to 1.0. When count drops to 0 here, this call still scales once
    // and the next returns at the top.
    if (upper < current && step > 0) {
        step = -step;
        if (count != -1) --count;
    }
    if (current < lower && step < 0) {
        step = -step;
        if (count != -1) --count;
    }
    sprite->ScaleDrawTransform(1.0f + step);
    current += step;
    KEntityUpdate* owner = &host;
    TweenTarget held(std::move(sprite), host);
    host.AddMessage(
        1, kTweenScale,
        [owner, held, step, upper, lower, count, current] {
            if (auto sprite = held.Get()) TweenScale(sprite, *owner, step, upper, lower, count, current);
        },
        0);
}

} // namespace TS50
