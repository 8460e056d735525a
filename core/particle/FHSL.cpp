#include "core/particle/FHSL.h"

#include "core/base/TColor.h"
#include "core/particle/TFailure.h"
#include "core/particle/TParticleBatchCall.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleFunctionPtr FHSL::Create() {
    return std::make_shared<FHSL>();
}

int FHSL::ResultSize(int argCount, const uint8_t* argSizes) const {
    return argCount > 0 ? argSizes[0] : 0;
}

bool FHSL::Evaluate(TParticleContext&, TParticleStack& stack) {
    if (stack.ArgCount() != 1) {
        TS_PARTICLE_FAILURE(
            str::Printf("fHsl: Wrong number of parameters. Expecting 1, found %d", stack.ArgCount()));
        return false;
    }
    if (stack.ArgSize(0) != 4) {
        TS_PARTICLE_FAILURE("fHsl: Parameter not a Color() value");
        return false;
    }
    const float* a = stack.Arg(0);
    const TVec4 rgb = HslToRgb(a[0], a[1], a[2], a[3]);
    const float result[4] = {rgb.x, rgb.y, rgb.z, rgb.w};
    return stack.Push(result, 4) || Reject("stack full");
}

int FHSL::BatchSize(int argCount, const uint8_t* argSizes, const float* const*) const {
    return argCount == 1 && argSizes[0] == 4 ? 4 : -1;
}

void FHSL::EvaluateBatch(const TParticleBatchCall& call) const {
    for (int l = 0; l < TParticleBatchCall::kLanes; ++l) {
        const TVec4 rgb =
            HslToRgb(call.Row(0, 0)[l], call.Row(0, 1)[l], call.Row(0, 2)[l], call.Row(0, 3)[l]);
        call.OutRow(0)[l] = rgb.x;
        call.OutRow(1)[l] = rgb.y;
        call.OutRow(2)[l] = rgb.z;
        call.OutRow(3)[l] = rgb.w;
    }
}

} // namespace TS50
