#pragma once

#include <memory>

namespace TS50 {

class TClock;

// A volume factor moving in a straight line from one value to another over some seconds, timed
// by a clock of its own started when the fade is made.
class TSoundFade {
public:
    TSoundFade(float seconds, float from, float to, bool stopAtEnd, bool pauseAtEnd);

    // The factor now; over becomes true once the fade's time has passed (the factor is then the
    // end value).
    float Evaluate(bool& over) const;

    bool StopsAtEnd() const { return mStopAtEnd; }
    bool PausesAtEnd() const { return mPauseAtEnd; }

private:
    std::shared_ptr<TClock> mClock;
    float mDuration;
    float mFrom;
    float mTo;
    bool mStopAtEnd;
    bool mPauseAtEnd;
};

} // namespace TS50
