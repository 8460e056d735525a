/*
 * Maps progress to animation frames in two ways that share one sprite. A timed run is a child
 * interpolator that calls ShowFrame as time passes, while SetProgress shows a frame directly and
 * then moves a present interpolator to a matching time. Without an engine animation, ShowFrame
 * does nothing.
 */
#include "game/ui/KProgressAnim.h"

#include "core/sprite/TAnimatedSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>

namespace TS50 {

KProgressAnim::KProgressAnim(const str& animation, int32_t totalTime)
    : m_totalTime(totalTime), m_sprite(CreateAnimatedSprite(animation)) {
    if (std::shared_ptr<TAnimatedSprite> engine = m_sprite->GetAnimation()) {
        m_startFrame = engine->GetFrame();
        m_frameCount = engine->GetFrameCount();
    }
    m_endFrame = m_frameCount - 1;
}

KProgressAnim::~KProgressAnim() = default;

void KProgressAnim::Refresh() {
    AddChild(m_sprite, 0);
    if (m_totalTime >= 0) Start();
}

void KProgressAnim::ShowFrame(int frame) {
    if (std::shared_ptr<TAnimatedSprite> engine = m_sprite->GetAnimation()) engine->SetFrame(frame);
}

void KProgressAnim::Start() {
    // The old run is detached first, so that two interpolators never drive the sprite together.
    if (m_interpolator) RemoveChild(m_interpolator);
    m_interpolator.reset();
    // A negative time only comes back through the resume hook of a driven animation, and an
    // animation without frames has nothing to run through.
    if (m_totalTime < 0 || m_frameCount <= 0) return;
    const int32_t step = m_totalTime / m_frameCount;
    // With 10 frames from 0 to 9 and 1000 ms, a step is 100 ms and the run lasts 900, as there are
    // only nine changes between ten frames. The product is 64-bit so that long times cannot
    // overflow it.
    const auto duration =
        static_cast<int32_t>(std::abs(int64_t{m_endFrame} - m_startFrame) * m_totalTime / m_frameCount);
    const int start = m_startFrame, end = m_endFrame;
    m_interpolator = std::make_shared<KInterpolator<int>>(
        duration, step,
        [start, end](float progress) {
            return static_cast<int>(
                std::trunc(static_cast<float>(start) + static_cast<float>(end - start) * progress));
        },
        [this](int frame) { ShowFrame(frame); }, nullptr);
    AddChild(m_interpolator, 0);
}

void KProgressAnim::SetProgress(float progress) {
    const float p = std::clamp(progress, 0.0f, 1.0f);
    const int frame = static_cast<int>(
        std::trunc(static_cast<float>(m_startFrame) * (1.0f - p) + p * static_cast<float>(m_endFrame)));
    ShowFrame(frame);
    // With a single frame there is no later frame to continue to.
    if (m_interpolator && m_endFrame > 0)
        m_interpolator->SetElapsed(
            static_cast<uint32_t>(std::max<int64_t>(0, (int64_t{frame} + 1) * m_totalTime / m_endFrame)));
}

} // namespace TS50
