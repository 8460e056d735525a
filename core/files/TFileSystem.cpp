/*
 * Fetches the file system bound in TEngineServices, without creating one.
 */
#include "core/files/TFileSystem.h"

#include "core/base/TEngineServices.h"

namespace TS50 {

TFileSystem* TFileSystem::Peek() {
    return TEngineServices::Get().fileSystem.Peek();
}

} // namespace TS50
