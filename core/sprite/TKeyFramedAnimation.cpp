#include "core/sprite/TKeyFramedAnimation.h"

#include "core/base/TTraceLog.h"
#include "core/sprite/TAnimatedTexture.h"

#include <string_view>
#include <unordered_map>

namespace TS50 {

namespace {

// The text between the first "<" and the ">" after it; empty when there is none.
str ExtractAngleBracketText(const str& text) {
    const int open = text.FindChar('<');
    if (open < 0) return str();
    const int close = text.FindChar('>', 0, open + 1);
    return close < 0 ? str() : text.Substr(open + 1, close - open - 1);
}

} // namespace

TSwitchTarget SplitSwitchTarget(const str& target) {
    if (target.FindChar('<') < 0) return {str(), str(), str(), target};
    const str texture = target.Substr(0, target.FindChar('<', str::kBackwards));
    return {texture, NormaliseAnimationName(texture), AnimationFileKey(texture),
            ExtractAngleBracketText(target)};
}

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
    // Jump targets are looked up by name once through an index of first uses, so that a timeline
    // of many jumps costs its length and not its length squared; the names not found are told in
    // one line.
    std::unordered_map<std::string_view, int> firstByName;
    for (size_t i = m_keyFrames.size(); i-- > 0;)
        firstByName[std::string_view(m_keyFrames[i].name.CStr(), m_keyFrames[i].name.ByteLength())] =
            static_cast<int>(i);
    int missing = 0;
    str firstMissing;
    for (T2dKeyFrame& keyFrame : m_keyFrames) {
        if (keyFrame.kind == T2dKeyFrame::kSwitch) {
            // Split once, so that a switch that runs again and again costs no more than a jump.
            keyFrame.switchTarget = SplitSwitchTarget(keyFrame.text);
            continue;
        }
        if (keyFrame.kind != T2dKeyFrame::kJump) continue;
        const unsigned first = keyFrame.text.CharAt(0);
        if (first >= '0' && first <= '9') continue;
        const auto found =
            firstByName.find(std::string_view(keyFrame.text.CStr(), keyFrame.text.ByteLength()));
        int index = 0;
        if (found != firstByName.end())
            index = found->second;
        else if (missing++ == 0)
            firstMissing = keyFrame.text;
        keyFrame.text = str::Printf("%d;%s", index, keyFrame.text.CStr());
    }
    if (missing == 1) TraceLog(str::Printf("Frame name not found: %s", firstMissing.CStr()));
    if (missing > 1)
        TraceLog(str::Printf("Frame name not found: %s (and %d more)", firstMissing.CStr(), missing - 1));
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
