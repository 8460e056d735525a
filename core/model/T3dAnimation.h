#pragma once

#include "core/base/TQuat.h"
#include "core/base/TVec3.h"
#include "core/base/str.h"
#include "core/sprite/TAnimation.h"

#include <memory>

namespace TsProtoBuf {
class SkeletalAnimation;
}

namespace TS50 {

// The base of 3D animations: what a skeleton asks of one, bone by bone.
class T3dAnimation : public TAnimation {
public:
    explicit T3dAnimation(const str& name) : TAnimation(name) {}

    static const void* ClassId();

    const char* GetClassName() const override { return "T3dAnimation"; }
    bool IsA(TClassId id) const override { return id == &T3dAnimation::ClassId || TAnimation::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    virtual void SaveToMessage(TsProtoBuf::SkeletalAnimation& message) const {}
    // The pose of the bone of that node name at a time in seconds; false, the outputs untouched,
    // when the animation does not move that bone.
    virtual bool Sample(const str& nodeName, float time, TQuat& rotation, TVec3& translation,
                        TVec3& scale) const = 0;
    // Keys per second.
    virtual float GetFrameRate() const = 0;
};

// The animation itself when it is a 3D animation, else the first of its sub-assets (and theirs in
// turn) that is one; empty when there is none.
std::shared_ptr<T3dAnimation> DynamicCastTo3dAnimation(const std::shared_ptr<TAnimation>& animation);

} // namespace TS50
