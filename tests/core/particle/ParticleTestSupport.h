#pragma once

// Programs written as postfix lists for the particle machine's tests, and a reporter that keeps
// what the machine reports.
#include "core/particle/FGetParticleParam.h"
#include "core/particle/FPush.h"
#include "core/particle/ParticleFunctionTable.h"
#include "core/particle/TFailure.h"
#include "core/particle/TParticleEntry.h"
#include "core/particle/TParticleProgram.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

namespace TS50::testing {

// One step of a postfix list: a constant, a member read, or a named function over the last
// `args` values.
struct Step {
    enum Kind { kConstant, kMember, kFunction } kind;
    std::vector<float> values;
    int offset = 0;
    int size = 0;
    std::string name;
    int args = 0;
};

inline Step C(std::initializer_list<float> values) {
    return {Step::kConstant, values};
}
inline Step M(int offset, int size) {
    return {Step::kMember, {}, offset, size};
}
inline Step F(const char* name, int args) {
    return {Step::kFunction, {}, 0, 0, name, args};
}

inline TParticleEntry MakeEntry(const Step& step) {
    TParticleEntry entry;
    switch (step.kind) {
    case Step::kConstant:
        entry.function = std::make_shared<FPush>(step.values.data(), static_cast<int>(step.values.size()));
        break;
    case Step::kMember:
        entry.function = std::make_shared<FGetParticleParam>(static_cast<int16_t>(step.offset),
                                                             static_cast<uint16_t>(step.size));
        break;
    case Step::kFunction:
        entry.function = CreateParticleFunction(step.name.c_str());
        entry.argCount = static_cast<uint8_t>(step.args);
        break;
    }
    EXPECT_NE(entry.function, nullptr) << step.name;
    return entry;
}

inline void Fill(TParticleProgram& program, const std::vector<Step>& steps) {
    for (const Step& step : steps)
        program.Append(MakeEntry(step));
}

// Keeps every reported line while it is installed.
class ReportCapture : public TFailure {
public:
    ReportCapture() { TFailure::Install(this); }
    ~ReportCapture() override { TFailure::Install(nullptr); }
    void Report(const str& message, int, const char*) override { lines.push_back(message.CStr()); }
    void Report(const str& message) override { lines.push_back(message.CStr()); }

    std::vector<std::string> lines;
};

} // namespace TS50::testing
