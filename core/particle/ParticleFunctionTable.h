#pragma once

#include "core/particle/TParticleFunction.h"

#include <vector>

namespace TS50 {

using TParticleFunctionCreator = TParticleFunctionPtr (*)();

struct TParticleFunctionName {
    const char* name;
    TParticleFunctionCreator create;
};

// The functions a statement can name: first the operators that the Lua metatables produce
// ("assign", "lt", "add", ...), then the functions scripts call by name ("fTimeScale", ...,
// "fLessEqual"), in the order a particle system registers them.
const std::vector<TParticleFunctionName>& ParticleOperatorNames();
const std::vector<TParticleFunctionName>& ParticleFunctionNames();

// A new function of that name from either list, or null.
TParticleFunctionPtr CreateParticleFunction(const char* name);

} // namespace TS50
