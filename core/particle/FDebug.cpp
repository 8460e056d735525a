/*
 * Formats the arguments as bracketed lists of floats and reports them together in one message.
 */
#include "core/particle/FDebug.h"

#include "core/particle/TFailure.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

TParticleFunctionPtr FDebug::Create() {
    return std::make_shared<FDebug>();
}

int FDebug::ResultSize(int, const uint8_t*) const {
    return 0;
}

bool FDebug::Evaluate(TParticleContext&, TParticleStack& stack) {
    str text;
    for (int j = 0; j < stack.ArgCount(); ++j) {
        text += "(";
        for (int i = 0; i < stack.ArgSize(j); ++i) {
            if (i > 0) text += ",";
            text += str::Printf("%f", static_cast<double>(stack.Arg(j)[i]));
        }
        text += ") ";
    }
    // For the arguments 1 and (2, 3) the text is "(1.000000) (2.000000,3.000000) ", and without
    // arguments it is empty.
    TFailure::Get().Report(str::Printf("Particle Values: %s", text.CStr()));
    // Succeeds without a push, in line with the result size of 0.
    return true;
}

} // namespace TS50
