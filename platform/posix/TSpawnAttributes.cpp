#include "platform/posix/TSpawnAttributes.h"

#include <csignal>

namespace TS50 {

TSpawnAttributes::TSpawnAttributes() {
    posix_spawnattr_init(&mAttributes);
    sigset_t none;
    sigemptyset(&none);
    posix_spawnattr_setsigmask(&mAttributes, &none);
    posix_spawnattr_setflags(&mAttributes, POSIX_SPAWN_SETSIGMASK);
}

TSpawnAttributes::~TSpawnAttributes() {
    posix_spawnattr_destroy(&mAttributes);
}

} // namespace TS50
