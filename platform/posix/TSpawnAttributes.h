#pragma once

#include <spawn.h>

namespace TS50 {

// The attributes every program started by the engine gets: an empty signal mask. The engine's
// threads block the termination signals (one thread waits for them), and a child would otherwise
// inherit that block and could not be ended by them.
class TSpawnAttributes {
public:
    TSpawnAttributes();
    ~TSpawnAttributes();
    TSpawnAttributes(const TSpawnAttributes&) = delete;
    TSpawnAttributes& operator=(const TSpawnAttributes&) = delete;

    const posix_spawnattr_t* Get() const { return &m_attributes; }

private:
    posix_spawnattr_t m_attributes;
};

} // namespace TS50
