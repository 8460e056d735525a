#pragma once

#include <cstdint>

namespace TS50 {

// The platform time in milliseconds as a 32-bit value that wraps. Clocks and timed tasks read
// it; the platform may install its own reading (and tests a controlled one).
class TTimeSource {
public:
    using TReader = std::uint32_t (*)();

    // Milliseconds since the first reading, from the installed reader or the steady clock.
    static std::uint32_t Now();
    // Installs a reader; null restores the steady clock.
    static void SetReader(TReader reader);
};

} // namespace TS50
