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

    bool StopsAtEnd() const { return m_stopAtEnd; }
    bool PausesAtEnd() const { return m_pauseAtEnd; }

private:
    std::shared_ptr<TClock> m_clock;
    float m_duration;
    float m_from;
    float m_to;
    bool m_stopAtEnd;
    bool m_pauseAtEnd;
};

} // namespace TS50
