/*
 * Works out how long key frames last and finds the 2D animation behind an asset, with the address
 * of GetTypeTag serving as the class's type id.
 */
#include "core/sprite/T2dAnimation.h"

namespace TS50 {

const void* T2dAnimation::GetTypeTag() {
    return reinterpret_cast<const void*>(&T2dAnimation::GetTypeTag);
}

int T2dAnimation::GetKeyFrameTime(int time, int override) const {
    if (time == T2dKeyFrame::kTimePause) return 0;
    if (time != T2dKeyFrame::kTimeDefault) return time;
    // With no time given, an override of 50 gives 50; without an override the frame time decides.
    return override != T2dKeyFrame::kTimeDefault ? override : GetFrameTime();
}

int T2dAnimation::GetKeyFrameDuration(const T2dKeyFrame& keyFrame, int override) const {
    switch (keyFrame.kind) {
    case T2dKeyFrame::kJump:
    case T2dKeyFrame::kSwitch:
    case T2dKeyFrame::kLua:
        return 0;
    default:
        return GetKeyFrameTime(keyFrame.time, override);
    }
}

std::shared_ptr<T2dAnimation> CastTo2dAnimation(const std::shared_ptr<TAsset>& animation) {
    // A chain of sub-assets is followed a few steps at most.
    std::shared_ptr<TAsset> asset = animation;
    // At most eight assets are tested, so sub-assets that refer to one another in a circle still
    // end the search.
    for (int depth = 0; asset && depth < 8; ++depth) {
        if (asset->IsKindOf(&T2dAnimation::GetTypeTag)) return std::static_pointer_cast<T2dAnimation>(asset);
        if (!asset->IsKindOf(&TAnimation::GetTypeTag)) return nullptr;
        asset = static_cast<TAnimation&>(*asset).GetSubAsset();
    }
    return nullptr;
}

} // namespace TS50
