/*
 * Gives particle functions a class identity made from a function's address, a failure report made
 * once per object, and the conversion of a float argument to an integer.
 */
#include "core/sprite/TParticleFunction.h"

#include "core/sprite/TFailure.h"

#include <cmath>

namespace TS50 {

const void* TParticleFunction::ClassId() {
    return reinterpret_cast<const void*>(&TParticleFunction::ClassId);
}

bool TParticleFunction::Reject(const char* why) {
    // While m_rejected is set, further calls report nothing but still answer false, so a repeated
    // failure does not flood the log.
    if (!m_rejected) {
        m_rejected = true;
        const char* who = m_name.IsEmpty() ? GetClassName() : m_name.CStr();
        TS_PARTICLE_FAILURE(str::Printf("%s: %s", who, why));
    }
    return false;
}

int32_t TParticleFunction::ArgInt(const float* value) {
    const double v = std::trunc(static_cast<double>(*value));
    // Written negated so that NaN lands here too and gives 0; -3e9 gives INT32_MIN, while -2.7,
    // already truncated to -2, passes on.
    if (!(v > -2147483648.0)) return v != v ? 0 : INT32_MIN;
    if (v > 2147483647.0) return INT32_MAX;
    return static_cast<int32_t>(v);
}

} // namespace TS50
