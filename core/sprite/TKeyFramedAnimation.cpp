#include "core/sprite/TKeyFramedAnimation.h"

#include "core/base/TTraceLog.h"

namespace TS50 {

const void* TKeyFramedAnimation::GetTypeTag() {
    return reinterpret_cast<const void*>(&TKeyFramedAnimation::GetTypeTag);
}

int TKeyFramedAnimation::FindKeyFrame(const str& name) const {
    for (size_t i = 0; i < m_keyFrames.size(); ++i)
        if (m_keyFrames[i].name == name) return static_cast<int>(i);
    return -1;
}

void TKeyFramedAnimation::SetFrameTime(int milliseconds) {
    m_frameTime = milliseconds;
    ComputeDuration();
}

void TKeyFramedAnimation::Finalize() {
    for (T2dKeyFrame& keyFrame : m_keyFrames) {
        if (keyFrame.kind != T2dKeyFrame::kJump) continue;
        const unsigned first = keyFrame.text.CharAt(0);
        if (first >= '0' && first <= '9') continue;
        int index = FindKeyFrame(keyFrame.text);
        if (index == -1) {
            TraceLog(str::Printf("Frame name not found: %s", keyFrame.text.CStr()));
            index = 0;
        }
        keyFrame.text = str::Printf("%d;%s", index, keyFrame.text.CStr());
    }
    ComputeDuration();
}

void TKeyFramedAnimation::ComputeDuration() {
    float duration = 0.0f;
    for (const T2dKeyFrame& keyFrame : m_keyFrames) {
        if (keyFrame.kind != T2dKeyFrame::kFrame && keyFrame.kind != T2dKeyFrame::kTimeOnly) continue;
        duration += static_cast<float>(static_cast<unsigned>(GetKeyFrameDuration(keyFrame, -2))) / 1000.0f;
    }
    m_duration = duration;
}

} // namespace TS50
