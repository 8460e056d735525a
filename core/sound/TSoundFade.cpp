#include "core/sound/TSoundFade.h"

#include "core/system/TClock.h"

namespace TS50 {

TSoundFade::TSoundFade(float seconds, float from, float to, bool stopAtEnd, bool pauseAtEnd)
    : mClock(TClock::Create()), mDuration(seconds), mFrom(from), mTo(to), mStopAtEnd(stopAtEnd),
      mPauseAtEnd(pauseAtEnd) {
    mClock->Resume();
}

float TSoundFade::Evaluate(bool& over) const {
    const float t = static_cast<float>(mClock->GetTime()) / 1000.0f;
    over = t > mDuration;
    if (over) return mTo;
    const float f = t / mDuration;
    return mFrom * (1.0f - f) + mTo * f;
}

} // namespace TS50
