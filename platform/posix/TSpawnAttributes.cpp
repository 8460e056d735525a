/*
 * Builds and frees spawn attributes that hold an empty signal mask.
 */
#include "platform/posix/TSpawnAttributes.h"

#include <csignal>

namespace TS50 {

TSpawnAttributes::TSpawnAttributes() {
    posix_spawnattr_init(&m_attributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&m_attributes, &none);
    // posix_spawn ignores the stored mask unless this flag is set.
    posix_spawnattr_setflags(&m_attributes, POSIX_SPAWN_SETSIGMASK);
}

TSpawnAttributes::~TSpawnAttributes() {
    posix_spawnattr_destroy(&m_attributes);
}

} // namespace TS50
