/*
 * Works out a fade's volume factor from its clock whenever it is asked, so nothing has to tick it.
 */
#include "core/sound/TSoundFade.h"

#include "core/system/TClock.h"

namespace TS50 {

TSoundFade::TSoundFade(float seconds, float from, float to, bool stopAtEnd, bool pauseAtEnd)
    : m_clock(TClock::Create()), m_duration(seconds), m_from(from), m_to(to), m_stopAtEnd(stopAtEnd),
      m_pauseAtEnd(pauseAtEnd) {
    m_clock->Resume();
}

float TSoundFade::Evaluate(bool& over) const {
    const float t = static_cast<float>(m_clock->GetTime()) / 1000.0f;
    over = t > m_duration;
    if (over) return m_to;
    // Fading from 1 to 0 over 2 s, 0.5 s gives f = 0.25 and a factor of 0.75.
    const float f = t / m_duration;
    return m_from * (1.0f - f) + m_to * f;
}

} // namespace TS50
