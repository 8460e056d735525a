#pragma once

#include "core/particle/TParticleFunction.h"

namespace TS50 {

// Reads a particle member: `size` floats of the record from `offset`, or, for a negative offset,
// the value of registered function number (-offset - 1), a game-side function read like a member.
class FGetParticleParam : public TParticleFunction {
public:
    FGetParticleParam(int16_t offset, uint16_t size) : m_offset(offset), m_size(size) {}
    static const void* ClassId();
    const char* GetClassName() const override { return "FGetParticleParam"; }
    bool IsA(TClassId id) const override {
        return id == &FGetParticleParam::ClassId || TParticleFunction::IsA(id);
    }

    int ResultSize(int argCount, const uint8_t* argSizes) const override { return m_size; }
    bool Evaluate(TParticleContext& context, TParticleStack& stack) override;

    int16_t GetOffset() const { return m_offset; }
    uint16_t GetSize() const { return m_size; }
    // The first record float a member read starts at (the offset as an unsigned byte).
    int RecordIndex() const { return static_cast<uint8_t>(m_offset); }

private:
    int16_t m_offset;
    uint16_t m_size;
};

} // namespace TS50
