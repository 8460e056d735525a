/*
 * Holds one shared store in a file-level pointer, made on first request; PeekInstance reads it
 * without making it, and DestroyInstance drops only this reference.
 */
#include "game/meta/KGameGlobal.h"

namespace TS50 {

namespace {
std::shared_ptr<KGameGlobal> gGameGlobal;
} // namespace

KGameGlobal::KGameGlobal() = default;

KGameGlobal::~KGameGlobal() = default;

std::shared_ptr<KGameGlobal> KGameGlobal::GetInstance() {
    if (!gGameGlobal) gGameGlobal = std::make_shared<KGameGlobal>();
    return gGameGlobal;
}

std::shared_ptr<KGameGlobal> KGameGlobal::PeekInstance() {
    return gGameGlobal;
}

void KGameGlobal::DestroyInstance() {
    gGameGlobal.reset();
}

} // namespace TS50
