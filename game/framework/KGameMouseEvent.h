#pragma once

#include "game/framework/KGameEvent.h"

namespace TS50 {

// A mouse event at a point in game coordinates.
class KGameMouseEvent : public KGameEvent {
public:
    KGameMouseEvent(int32_t time, int32_t kind, int32_t x, int32_t y)
        : KGameEvent(time, kind), m_x(x), m_y(y) {}

    void Apply() override;

    int32_t GetX() const { return m_x; }
    int32_t GetY() const { return m_y; }

private:
    int32_t m_x;
    int32_t m_y;
};

} // namespace TS50
