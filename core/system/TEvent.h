#pragma once

#include <cstdint>
#include <memory>

namespace TS50 {

// Kinds of platform input events, as the window procedure makes them.
enum TEventKind : int32_t {
    kEventClose = 0,       // window close requested (queued)
    kEventMouseDown = 1,   // left button down, also a double click
    kEventMouseButton = 2, // other button or wheel; value is a TMouseButtonAction
    kEventMouseUp = 3,     // left button up
    kEventMouseMove = 4,
    kEventMouseLeave = 5,
    kEventMouseHover = 6,
    kEventKeyDown = 7, // value is an engine key code (TKeyCode.h)
    kEventKeyUp = 8,
    kEventChar = 9,        // value is a Unicode code point
    kEventActivate = 12,   // value 1 active, 0 inactive (queued)
    kEventFullScreen = 13, // value 1 when full screen after the toggle (queued)
};

// The value of a kEventMouseButton event.
enum TMouseButtonAction : int32_t {
    kRightUp = 0,
    kRightDown = 1,
    kMiddleUp = 2,
    kMiddleDown = 3,
    kExtra1Down = 4,
    kExtra2Down = 5,
    kWheelForward = 6,
    kWheelBackward = 7,
};

// Modifier bits of an event.
enum TEventModifier : int32_t {
    kModShift = 1,
    kModControl = 2,
    kModAlt = 4,
    kModExtended = 8,
};

// One platform input event. Positions are in game coordinates.
struct TEvent {
    int32_t kind = kEventClose;
    int32_t value = 0;
    int32_t x = 0;
    int32_t y = 0;
    int32_t modifiers = 0;
    std::shared_ptr<void> attachment; // empty in events made by the platform
};

} // namespace TS50
