/*
 * Tells particle function classes apart by the address of a function, and reports an instance's
 * first rejected arguments while every rejection answers false.
 */
#include "core/particle/TParticleFunction.h"

#include "core/particle/TFailure.h"

namespace TS50 {

const void* TParticleFunction::ClassId() {
    return reinterpret_cast<const void*>(&TParticleFunction::ClassId);
}

bool TParticleFunction::Reject(const char* why) {
    if (!m_rejected) {
        m_rejected = true;
        const char* who = m_name.IsEmpty() ? GetClassName() : m_name.CStr();
        TS_PARTICLE_FAILURE(str::Printf("%s: %s", who, why));
    }
    return false;
}

} // namespace TS50
