#include "core/files/TFileSystem.h"

#include <atomic>

namespace TS50 {

namespace {
std::atomic<TFileSystem*> gFileSystem{nullptr};
}

TFileSystem* TFileSystem::Get() {
    return gFileSystem.load();
}

void TFileSystem::Install(TFileSystem* fileSystem) {
    gFileSystem.store(fileSystem);
}

} // namespace TS50
