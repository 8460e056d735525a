#pragma once

#include "core/sprite/T2dKeyFrame.h"
#include "core/sprite/TAnimation.h"

#include <memory>
#include <vector>

namespace TS50 {

class TAnimatedTexture;

// The interface of 2D animations: a list of key frames played by an animation instance.
class T2dAnimation : public TAnimation {
public:
    using TAnimation::TAnimation;

    static const void* GetTypeTag();

    const char* GetClassName() const override { return "T2dAnimation"; }
    bool IsA(TClassId id) const override { return id == &T2dAnimation::GetTypeTag || TAnimation::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    virtual const std::vector<T2dKeyFrame>& GetKeyFrames() const = 0;
    // The index of the first key frame of that name; -1 when none.
    virtual int FindKeyFrame(const str& name) const = 0;
    // Milliseconds of a key frame that gives no time.
    virtual int GetFrameTime() const = 0;
    virtual void SetFrameTime(int milliseconds) = 0;
    // The animated texture the timeline belongs to; empty when it has none or it is gone.
    virtual std::shared_ptr<TAnimatedTexture> GetTexture() const = 0;

    // Milliseconds of a time value: 0 for a pause; for "none given" the override unless that is
    // none too, then the frame time.
    int GetKeyFrameTime(int time, int override) const;
    // How long a key frame holds: nothing for jumps, switches and Lua; its time for the others.
    int GetKeyFrameDuration(const T2dKeyFrame& keyFrame, int override) const;
};

// The animation itself when it is a 2D animation, else the same test on its sub-asset; else empty.
std::shared_ptr<T2dAnimation> CastTo2dAnimation(const std::shared_ptr<TAsset>& animation);

} // namespace TS50
