#pragma once

#include <cstdint>

// Game time that a driver moves by hand: while frozen, the engine's time source (what clocks, timed
// tasks and time-driven windows read) stands still but for the steps the driver takes, so that what
// a frame shows no longer depends on how fast the machine ran. Thawed, it follows the platform's time
// again from where the steps left it, never going back.
class SteppedClock {
public:
    static void Freeze();
    static void Advance(uint32_t milliseconds);
    static void Thaw();
    // Milliseconds stepped since the last Freeze.
    static uint32_t Stepped();

private:
    static uint32_t Read();
};
