#pragma once

#include <cstdint>

namespace TS50 {

// The hosting modes the command line asks for ("-ixo", "-quorv", "-yat"; "-pq=" also turns on
// the first), and the time the host kept the game paused (core/online: THostLink).
class THostSubsystem {
public:
    virtual ~THostSubsystem() = default;

    virtual void EnableIxoMode() = 0;
    virtual void EnableQuorvMode() = 0;
    virtual void EnableYatMode() = 0;
    // Milliseconds, subtracted from the platform's clock.
    virtual uint32_t GetPausedTime() = 0;
};

} // namespace TS50
