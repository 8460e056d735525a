/*
 * Stores rotation, translation and scale keys per bone and interpolates them at a given time.
 * Create is the gate: it refuses channels with too few translations or scales and durations that
 * cannot space several keys, and Sample indexes and divides on the strength of that. Keys are
 * spread evenly over the duration, at one rate for the whole animation.
 * CreateSkeletalAnimationFromMessage fills the channels from a message, passes them through Create
 * and registers what comes out.
 */
#include "core/model/TSkeletalAnimation.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/model/MessageConversion.h"
#include "core/model/SubAssetKey.h"
#include "core/model/proto/skeletalanimation.pb.h"

#include <algorithm>
#include <cmath>

namespace TS50 {

namespace {

// The key must lie within all three lists, which Create has checked for every key below KeyCount.
void WriteKey(const TBoneChannel& channel, size_t key, TQuat& rotation, TVec3& translation, TVec3& scale) {
    rotation = channel.rotations[key];
    translation = channel.translations[key];
    scale = channel.scales[key];
}

} // namespace

const void* TSkeletalAnimation::ClassId() {
    return reinterpret_cast<const void*>(&TSkeletalAnimation::ClassId);
}

TSkeletalAnimation::TSkeletalAnimation(const str& name, std::vector<TBoneChannel> channels, float duration)
    : T3dAnimation(name), m_channels(std::move(channels)), m_duration(duration) {
    SetLoadState(kLoaded);
}

std::shared_ptr<TSkeletalAnimation>
TSkeletalAnimation::Create(const str& name, std::vector<TBoneChannel> channels, float duration) {
    for (const TBoneChannel& channel : channels) {
        // Surplus translations or scales are accepted; they are neither sampled nor saved.
        if (channel.translations.size() >= channel.KeyCount() && channel.scales.size() >= channel.KeyCount())
            continue;
        TraceLog(
            str::Printf("TSkeletalAnimation : Animation %s refused: channel %s has %zu rotations but %zu "
                        "translations and %zu scales",
                        name.CStr(), channel.nodeName.CStr(), channel.KeyCount(), channel.translations.size(),
                        channel.scales.size()));
        return nullptr;
    }
    std::shared_ptr<TSkeletalAnimation> animation(
        new TSkeletalAnimation(name, std::move(channels), duration));
    // Written so that a duration that is not a number fails as well. Animations whose channels
    // have at most one key may have any duration, because Sample returns their key without
    // dividing by it.
    if (animation->GetKeyCount() > 1 && !(duration > 0 && std::isfinite(duration))) {
        TraceLog(str::Printf(
            "TSkeletalAnimation : Animation %s refused: its keys need a positive duration, not %g",
            name.CStr(), static_cast<double>(duration)));
        return nullptr;
    }
    return animation;
}

// The first channel with more than one key speaks for the whole animation; channels holding a
// single constant key are passed over. Key counts of 1, 30 and 30 give 30, and constant channels
// alone give 0.
size_t TSkeletalAnimation::GetKeyCount() const {
    for (const TBoneChannel& channel : m_channels)
        if (channel.KeyCount() > 1) return channel.KeyCount();
    return 0;
}

float TSkeletalAnimation::GetFrameRate() const {
    return static_cast<float>(GetKeyCount()) / m_duration;
}

// Finds the node's channel, turns the time into a fractional key position and blends the two keys
// around it. When it returns false the three outputs are untouched, so the caller's values stand.
bool TSkeletalAnimation::Sample(const str& nodeName, float time, TQuat& rotation, TVec3& translation,
                                TVec3& scale) const {
    // Limits the time to 0 .. duration. A time that is not a number fails the comparison and is
    // taken as the end; the next line turns negative values, and a duration that is not a number,
    // into 0.
    float t = time < m_duration ? time : m_duration;
    if (!(t > 0)) t = 0;
    const auto channel = std::find_if(m_channels.begin(), m_channels.end(),
                                      [&](const TBoneChannel& c) { return c.nodeName == nodeName; });
    if (channel == m_channels.end() || channel->KeyCount() == 0) return false;
    const size_t n = channel->KeyCount();
    if (n == 1) {
        WriteKey(*channel, 0, rotation, translation, scale);
        return true;
    }
    // With a positive finite duration (every animation with two keys has one) x lies in 0 .. the key
    // count; in double, so that a tiny duration cannot overflow the rate.
    double x = static_cast<double>(GetKeyCount()) / m_duration * t;
    if (!(x > 0)) x = 0;
    // Capped before the conversion, since a double too large for size_t has no defined result.
    // With 30 keys over a duration of 2, t = 0.5 gives x = 7.5, hence keys 7 and 8 and a fraction
    // of 0.5.
    const size_t whole = static_cast<size_t>(std::min(x, static_cast<double>(n)));
    const size_t a = std::min(whole, n - 1);
    const size_t b = std::min(a + 1, n - 1);
    // Reached from the channel's last key onwards, which is then held. A channel of 10 keys in a
    // 30-key animation stays on key 9 once x reaches 9.
    if (a == b) {
        WriteKey(*channel, a, rotation, translation, scale);
        return true;
    }
    const float f = static_cast<float>(x - static_cast<double>(a));
    rotation = Slerp(channel->rotations[a], channel->rotations[b], f);
    translation = channel->translations[a] * (1 - f) + channel->translations[b] * f;
    scale = channel->scales[a] * (1 - f) + channel->scales[b] * f;
    return true;
}

void TSkeletalAnimation::SaveToMessage(TsProtoBuf::SkeletalAnimation& message) const {
    message.set_name(GetName().CStr());
    message.set_duration(m_duration);
    for (const TBoneChannel& channel : m_channels) {
        TsProtoBuf::SkeletalAnimation_AnimationChannel* out = message.add_channels();
        out->set_bone_name(channel.nodeName.CStr());
        for (size_t key = 0; key < channel.KeyCount(); ++key) {
            ToMessage(channel.rotations[key], *out->add_rotations());
            ToMessage(channel.translations[key], *out->add_translations());
            ToMessage(channel.scales[key], *out->add_scales());
        }
    }
}

std::shared_ptr<TAnimation> CreateSkeletalAnimationFromMessage(const str& baseName,
                                                               const TsProtoBuf::SkeletalAnimation& message) {
    std::vector<TBoneChannel> channels;
    channels.reserve(static_cast<size_t>(message.channels_size()));
    for (const TsProtoBuf::SkeletalAnimation_AnimationChannel& in : message.channels()) {
        TBoneChannel channel;
        channel.nodeName = str(in.bone_name().c_str());
        // Each list keeps the length it has in the message instead of being padded, so that Create
        // can notice a short one and refuse the animation.
        channel.rotations.resize(static_cast<size_t>(in.rotations_size()));
        channel.translations.resize(static_cast<size_t>(in.translations_size()));
        channel.scales.resize(static_cast<size_t>(in.scales_size()));
        // Runs over the rotations; translations or scales beyond their number are not read.
        for (int i = 0; i < in.rotations_size(); ++i) {
            channel.rotations[static_cast<size_t>(i)] = FromMessage(in.rotations(i));
            if (i < in.translations_size())
                channel.translations[static_cast<size_t>(i)] = FromMessage(in.translations(i));
            if (i < in.scales_size()) channel.scales[static_cast<size_t>(i)] = FromMessage(in.scales(i));
        }
        channels.push_back(std::move(channel));
    }
    const str name(message.name().c_str());
    std::shared_ptr<TSkeletalAnimation> animation =
        TSkeletalAnimation::Create(name, std::move(channels), message.duration());
    if (!animation) return nullptr;
    // Registered only once Create has accepted it; without an asset manager the animation is just
    // returned.
    if (TAssetManager* assets = PeekAssetManager())
        assets->RegisterAsset(MakeSubAssetKey(baseName, name), animation, false);
    return animation;
}

} // namespace TS50
