#pragma once

#include "game/floor/KInterpolator.h"
#include "game/framework/KEntityUpdate.h"

#include <memory>

namespace TS50 {

class KGameAnimatedSprite;

// An animation shown as a progress indicator: driven from outside by a progress between 0 and 1,
// or run through its frames over a set time (a negative time: driven only). A run restarts
// whenever the entity resumes.
class KProgressAnim : public KEntityUpdate {
public:
    // The animation asset's name and the time for the whole run of frames in milliseconds.
    KProgressAnim(const str& animation, int32_t totalTime);
    ~KProgressAnim() override;

    // Adds the animation as a child and, unless the time is negative, starts the timed run. The
    // owner calls it once after construction.
    void Refresh();
    // (Re)starts the timed run from the first to the last frame; nothing for a negative time or
    // an animation without frames.
    void Start();
    // Shows the frame for the progress (clamped to 0..1); a running timed run continues from it.
    void SetProgress(float progress);

    void OnResume() override { Start(); }

    const std::shared_ptr<KGameAnimatedSprite>& GetSprite() const { return m_sprite; }
    const std::shared_ptr<KInterpolator<int>>& GetInterpolator() const { return m_interpolator; }
    int GetStartFrame() const { return m_startFrame; }
    int GetEndFrame() const { return m_endFrame; }

private:
    void ShowFrame(int frame);

    int32_t m_totalTime;
    int m_startFrame = 0;
    int m_endFrame = 0;
    int m_frameCount = 1;
    std::shared_ptr<KGameAnimatedSprite> m_sprite;
    std::shared_ptr<KInterpolator<int>> m_interpolator;
};

} // namespace TS50
