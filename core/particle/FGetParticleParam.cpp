/*
 * Pushes a particle member, which is either a run of floats in the record or the result of a
 * registered function, chosen by the sign of the offset.
 */
#include "core/particle/FGetParticleParam.h"

#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleStack.h"

namespace TS50 {

const void* FGetParticleParam::ClassId() {
    return reinterpret_cast<const void*>(&FGetParticleParam::ClassId);
}

bool FGetParticleParam::Evaluate(TParticleContext& context, TParticleStack& stack) {
    if (m_offset < 0) {
        // Offset -1 selects function 0 and offset -3 function 2; the shift by one is needed
        // because 0 is already a record offset.
        TParticleFunction* member = stack.Member(-m_offset - 1);
        if (!member) return Reject("reads a member function that does not exist");
        // The member must not see this call's arguments: a function such as FAge refuses any.
        stack.ClearArguments();
        return member->Evaluate(context, stack);
    }
    // Tested before any read: offset 6 with size 3 needs a record of at least 9 floats.
    if (RecordIndex() + m_size > context.recordFloats) return Reject("reads a member outside the record");
    float values[255];
    const int n = m_size < 255 ? m_size : 255;
    for (int i = 0; i < n; ++i)
        values[i] = context.Float(RecordIndex() + i);
    return stack.Push(values, m_size) || Reject("stack full");
}

} // namespace TS50
