#pragma once

#include "core/sprite/T2dAnimation.h"

#include <memory>
#include <vector>

namespace TS50 {

// A timeline of an animated texture: its key frames in file order, the frame time of key frames
// that give none, and a weak link to the texture that owns it (so the pair does not keep itself
// alive). Built once by the animation file readers.
class TKeyFramedAnimation : public T2dAnimation {
public:
    TKeyFramedAnimation(const str& name, int frameTime) : T2dAnimation(name), m_frameTime(frameTime) {}

    static const void* GetTypeTag();

    const char* GetClassName() const override { return "TKeyFramedAnimation"; }
    bool IsA(TClassId id) const override {
        return id == &TKeyFramedAnimation::GetTypeTag || id == &T2dAnimation::GetTypeTag ||
               TAnimation::IsA(id);
    }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    float GetDuration() const override { return m_duration; }

    const std::vector<T2dKeyFrame>& GetKeyFrames() const override { return m_keyFrames; }
    int FindKeyFrame(const str& name) const override;
    int GetFrameTime() const override { return m_frameTime; }
    void SetFrameTime(int milliseconds) override;
    std::shared_ptr<TAnimatedTexture> GetTexture() const override { return m_texture.lock(); }

    void SetTexture(const std::shared_ptr<TAnimatedTexture>& texture) { m_texture = texture; }
    void AddKeyFrame(const T2dKeyFrame& keyFrame) { m_keyFrames.push_back(keyFrame); }
    // After the last key frame: jump targets given by name become "<index>;<name>" (names that
    // match nothing jump to 0 and are logged in one line), switch targets are split (SplitSwitchTarget), then
    // the duration is computed.
    void Finalize();
    // The sum of the times of the frame and time-only key frames, in seconds.
    void ComputeDuration();

private:
    std::vector<T2dKeyFrame> m_keyFrames;
    float m_duration = 0.0f;
    int m_frameTime = 0;
    std::weak_ptr<TAnimatedTexture> m_texture;
};

// Splits a switch target, "timeline" or "texture<timeline>" (T2dKeyFrame.h).
TSwitchTarget SplitSwitchTarget(const str& target);

} // namespace TS50
