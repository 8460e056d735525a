#pragma once

#include "game/framework/KGameEvent.h"

namespace TS50 {

// A key event with the engine's key code, which fits in a signed byte (the special keys are
// negative).
class KGameKeyEvent : public KGameEvent {
public:
    KGameKeyEvent(int32_t time, int32_t kind, int8_t key) : KGameEvent(time, kind), m_key(key) {}

    void Apply() override;

    int8_t GetKey() const { return m_key; }

private:
    int8_t m_key;
};

} // namespace TS50
