#include "core/model/ModelEffects.h"

#include "core/model/T3dEffect.h"
#include "core/model/TInkingEffect.h"
#include "core/model/TToonShadingEffect.h"
#include "core/render/TEffect.h"

#include <mutex>

namespace TS50 {

void InstallModelEffectFactories() {
    // Once: the loader thread builds models while the main thread may read effects.
    static std::once_flag once;
    std::call_once(once, [] {
        TEffect::SetFactory(TEffect::TFactoryKind::k3d, &T3dEffect::Create);
        TEffect::SetFactory(TEffect::TFactoryKind::kToonShading, &TToonShadingEffect::Create);
        TEffect::SetFactory(TEffect::TFactoryKind::kInking, &TInkingEffect::Create);
    });
}

} // namespace TS50
