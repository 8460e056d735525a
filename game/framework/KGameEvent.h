#pragma once

#include <cstdint>

namespace TS50 {

// One input event as the recorder keeps it: its kind and its time in milliseconds of game-logic
// time since the recording or playback started.
class KGameEvent {
public:
    enum Kind : int32_t {
        kMouseDown = 1,
        kMouseUp = 2,
        kMouseMove = 3,
        kKeyUp = 4,
        kKeyDown = 5,
        kRandomNumber = 6,
        kMouseRightDown = 7,
        kMouseRightUp = 8,
        kMouseRightMove = 9,
        kMouseLeave = 10,
        kUnknown = 11, // a name that is no kind; applied as nothing
    };

    KGameEvent(int32_t time, int32_t kind) : m_time(time), m_kind(kind) {}
    virtual ~KGameEvent();

    // Hands the event to the root of the entity tree.
    virtual void Apply() = 0;

    int32_t GetTime() const { return m_time; }
    int32_t GetKind() const { return m_kind; }

private:
    int32_t m_time;
    int32_t m_kind;
};

} // namespace TS50
