#pragma once

#include "core/base/str.h"
#include "core/model/T3dAnimation.h"
#include "core/model/TBoneChannel.h"

#include <memory>
#include <vector>

namespace TsProtoBuf {
class SkeletalAnimation;
}

namespace TS50 {

// A skeletal animation: one channel per animated bone, its keys spread at one rate over the
// duration. Sampling interpolates between the keys on either side of the time and holds the last
// key after the end; time never wraps. Complete when made and unchanged afterwards.
class TSkeletalAnimation : public T3dAnimation {
public:
    // The animation, or empty, with a trace-log line, when a channel has fewer translations or scales
    // than rotations, or when a channel has two keys or more and the duration is not a positive
    // finite number of seconds.
    static std::shared_ptr<TSkeletalAnimation> Create(const str& name, std::vector<TBoneChannel> channels,
                                                      float duration);

    static const void* ClassId();

    const char* GetClassName() const override { return "TSkeletalAnimation"; }
    bool IsA(TClassId id) const override {
        return id == &TSkeletalAnimation::ClassId || T3dAnimation::IsA(id);
    }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    bool DoLoad() override { return GetLoadState() == kLoaded; }

    float GetDuration() const override { return m_duration; }
    // The name, the duration and every channel's node name and keys, in order.
    void SaveToMessage(TsProtoBuf::SkeletalAnimation& message) const override;
    // The first channel of that node name at the time (clamped to 0 .. the duration): a channel of
    // one key answers it; else key a = the whole part of rate x time (at most the last key) and the
    // next one, slerped and blended linearly by the fraction. A channel without keys answers nothing.
    bool Sample(const str& nodeName, float time, TQuat& rotation, TVec3& translation,
                TVec3& scale) const override;
    // The key count over the duration.
    float GetFrameRate() const override;
    // The key count of the first channel with more than one key; 0 when none has.
    size_t GetKeyCount() const;

    const std::vector<TBoneChannel>& GetChannels() const { return m_channels; }

private:
    TSkeletalAnimation(const str& name, std::vector<TBoneChannel> channels, float duration);

    std::vector<TBoneChannel> m_channels;
    float m_duration;
};

// The animation of a SkeletalAnimation message, registered under its key below the base name; empty
// when it is refused (see TSkeletalAnimation::Create).
std::shared_ptr<TAnimation> CreateSkeletalAnimationFromMessage(const str& baseName,
                                                               const TsProtoBuf::SkeletalAnimation& message);

} // namespace TS50
