/*
 * Puts the addresses of the fakes into the engine's shared service slots and takes them out again.
 */
#include "tests/support/TFakeSubsystems.h"

#include "core/base/TEngineServices.h"

namespace TS50::support {

void TFakeSubsystems::BindAll() {
    TEngineServices& services = TEngineServices::Get();
    services.windows.Bind(&windows);
    services.assets.Bind(&assets);
    services.renderer.Bind(&renderer);
    services.sound.Bind(&sound);
    services.online.Bind(&online);
    services.host.Bind(&host);
    services.movie.Bind(&movie);
    services.model.Bind(&model);
}

// The members outlive this body, so no slot loses its fake before it is unbound. Each Unbind names
// its own fake, which lets BindAll be skipped or done in part.
TFakeSubsystems::~TFakeSubsystems() {
    TEngineServices& services = TEngineServices::Get();
    services.windows.Unbind(&windows);
    services.assets.Unbind(&assets);
    services.renderer.Unbind(&renderer);
    services.sound.Unbind(&sound);
    services.online.Unbind(&online);
    services.host.Unbind(&host);
    services.movie.Unbind(&movie);
    services.model.Unbind(&model);
}

} // namespace TS50::support
