#pragma once

#include "core/base/str.h"
#include "game/framework/KEntityUpdate.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class KGameAnimatedSprite;

// A timer shown as an animation: over its duration it steps through the animation's frames, one
// frame per duration / frames, and then takes itself out of its parent. It runs on its parent's
// steps, so it waits while the parent is paused. A duration of 0 never ends.
class KClockAnim : public KEntityUpdate {
public:
    explicit KClockAnim(int32_t duration);
    ~KClockAnim() override;

    // Builds the animation and its interpolator as children; the caller attaches and places the
    // clock.
    void Start(const str& animation);
    // Leaves the parent at the end of the parent's pass.
    void OnFinished();

    int32_t GetDuration() const { return m_duration; }
    const std::shared_ptr<KGameAnimatedSprite>& GetSprite() const { return m_sprite; }

private:
    int32_t m_duration;
    std::shared_ptr<KGameAnimatedSprite> m_sprite;
};

} // namespace TS50
