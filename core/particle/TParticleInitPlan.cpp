/*
 * Works a start-up program out on a stack of ranges instead of values, so that each later particle
 * needs only copies and calls. The builder takes the entries in order, gives each constant and
 * each result its own range in one float array, and gives up on the whole program at the first
 * entry it cannot place. A run then walks the steps in that order, each reading ranges that
 * constants or earlier steps have filled. That array belongs to the plan and is written during a
 * run, so two runs of one plan must not overlap.
 */
#include "core/particle/TParticleInitPlan.h"

#include "core/particle/F2dRadius.h"
#include "core/particle/F2dRotation.h"
#include "core/particle/FAdd.h"
#include "core/particle/FAlpha.h"
#include "core/particle/FAssign.h"
#include "core/particle/FDistance.h"
#include "core/particle/FDiv.h"
#include "core/particle/FHSL.h"
#include "core/particle/FMul.h"
#include "core/particle/FPick.h"
#include "core/particle/FPush.h"
#include "core/particle/FRange.h"
#include "core/particle/FSub.h"
#include "core/particle/FUnm.h"
#include "core/particle/FVec.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleStack.h"

#include <algorithm>

namespace TS50 {

namespace {

// Functions that take their arguments off the stack and push one value of ResultSize floats in
// their place, and touch nothing else of the stack.
bool ComputesOneValue(const TParticleFunction& function) {
    // Matched by creation function. A function outside this list, other than the FPush and FAssign
    // that the builder handles itself, makes the build fail, even if it would compute one value.
    static const TClassId kIds[] = {
        TParticleFunction::CreatorId(&F2dRadius::Create), TParticleFunction::CreatorId(&F2dRotation::Create),
        TParticleFunction::CreatorId(&FAdd::Create),      TParticleFunction::CreatorId(&FAlpha::Create),
        TParticleFunction::CreatorId(&FDistance::Create), TParticleFunction::CreatorId(&FDiv::Create),
        TParticleFunction::CreatorId(&FHSL::Create),      TParticleFunction::CreatorId(&FMul::Create),
        TParticleFunction::CreatorId(&FRange::Create),    TParticleFunction::CreatorId(&FSub::Create),
        TParticleFunction::CreatorId(&FUnm::Create),      TParticleFunction::CreatorId(&FVec::Create)};
    return std::any_of(std::begin(kIds), std::end(kIds), [&](TClassId id) { return function.IsA(id); });
}

} // namespace

// A value: `size` floats at `at` in the plan's values (a constant, or what a call computed).
struct TParticleInitPlan::TStep {
    struct TValue {
        int at = 0;
        int size = 0;
    };
    // A call: the function, its arguments and where its result goes. Otherwise a copy of `from`
    // into the record from float `recordAt` on.
    TParticleFunction* function = nullptr;
    // In the order they were pushed, which is the order the call must find them in.
    std::vector<TValue> args;
    TValue from;
    // Used only by copies, where `function` is null.
    int recordAt = 0;
};

class TParticleInitPlan::TBuilder {
public:
    explicit TBuilder(int recordFloats) : m_recordFloats(recordFloats) {}

    bool Add(const TParticleEntry& entry) {
        const int count = entry.argCount;
        // A run would fail on an entry that takes more values than the stack holds, so such a
        // program gets no plan.
        if (!entry.function || count > static_cast<int>(m_stack.size())) return false;
        TParticleFunction* function = entry.function.get();
        const size_t top = m_stack.size() - static_cast<size_t>(count);
        if (function->IsA(&FPush::ClassId)) {
            if (count != 0) return false;
            const auto* push = static_cast<const FPush*>(function);
            // A constant makes no step: its floats are written while building, and no step writes
            // to its range afterwards.
            return Push(Constant(push->GetValues(), push->GetSize()));
        }
        if (function->IsA(TParticleFunction::CreatorId(&FAssign::Create))) {
            if (count != 3) return false;
            // Of the three values taken, only the first two are read here. The offset has to be a
            // constant because the place in the record is fixed now; a computed offset could
            // differ from particle to particle.
            const TValue value = m_stack[top], offset = m_stack[top + 1];
            if (offset.size < 1 || !offset.constant) return false;
            // In a record of 8 floats, a value of 3 floats fits at 5 (5 + 3 = 8) but not at 6. The
            // sum is made in 64 bits so that a huge offset cannot wrap round and pass.
            const int at = FAssign::TargetIndex(&m_values[static_cast<size_t>(offset.at)]);
            // A negative offset or a write past the record fails the program: it runs entry by entry.
            if (at < 0 || static_cast<int64_t>(at) + value.size > m_recordFloats) return false;
            TStep step;
            step.from = {value.at, value.size};
            step.recordAt = at;
            m_steps.push_back(std::move(step));
            // All three values go and nothing is pushed in their place.
            m_stack.resize(top);
            return true;
        }
        if (!ComputesOneValue(*function)) return false;
        TStep step;
        step.function = function;
        for (size_t i = top; i < m_stack.size(); ++i)
            step.args.push_back({m_stack[i].at, m_stack[i].size});
        std::vector<uint8_t> sizes;
        for (const auto& arg : step.args)
            sizes.push_back(static_cast<uint8_t>(arg.size));
        // Argument sizes are already settled at this point, so the room for the result can be
        // reserved before any particle exists.
        const int size = function->ResultSize(count, sizes.data());
        if (size < 0 || size > TParticleFunction::kMaxComputeSize) return false;
        // The result gets a fresh range, so it never overwrites a constant or a value that a later
        // step still reads. With constants of 2 and 1 floats at 0 and 2, a call on both that gives
        // 2 floats writes to 3 and 4.
        step.from = {Reserve(size), size};
        m_stack.resize(top);
        // Marked as not constant, so an assignment that takes its offset from this result is
        // refused.
        if (!Push({step.from.at, size, false})) return false;
        m_steps.push_back(std::move(step));
        return true;
    }

    std::unique_ptr<TParticleInitPlan> Finish() {
        // The constructor is private, which rules out std::make_unique; the nested builder may
        // call it directly.
        std::unique_ptr<TParticleInitPlan> plan(new TParticleInitPlan());
        plan->m_steps = std::move(m_steps);
        plan->m_values = std::move(m_values);
        return plan;
    }

private:
    struct TValue {
        int at = 0;
        int size = 0;
        bool constant = false;
    };

    // Answers an index, not a pointer, because the array may move each time it grows.
    int Reserve(int size) {
        const int at = static_cast<int>(m_values.size());
        m_values.resize(m_values.size() + static_cast<size_t>(size), 0.0f);
        return at;
    }
    TValue Constant(const float* values, int size) {
        const int at = Reserve(size);
        std::copy(values, values + size, m_values.begin() + at);
        return {at, size, true};
    }
    // Within what a run could hold, so that the run would not fail for a full stack.
    bool Push(const TValue& value) {
        // Pushed before the limits are checked. That is harmless, since a false answer abandons
        // the builder together with its stack.
        m_stack.push_back(value);
        int floats = 0;
        for (const TValue& held : m_stack)
            floats += held.size;
        return static_cast<int>(m_stack.size()) <= TParticleStack::kMaxValues &&
               floats <= TParticleStack::kMaxFloats && m_values.size() <= 4096;
    }

    int m_recordFloats;
    std::vector<TValue> m_stack;
    std::vector<float> m_values;
    std::vector<TStep> m_steps;
};

// Both are defined here because the step type is incomplete in the header, and the vector of steps
// needs it complete.
TParticleInitPlan::TParticleInitPlan() = default;
TParticleInitPlan::~TParticleInitPlan() = default;

std::unique_ptr<TParticleInitPlan> TParticleInitPlan::Build(const std::vector<TParticleEntry>& entries,
                                                            int recordFloats) {
    if (recordFloats < 0) return nullptr;
    TBuilder builder(recordFloats);
    for (const TParticleEntry& entry : entries)
        if (!builder.Add(entry)) return nullptr;
    return builder.Finish();
}

bool TParticleInitPlan::Run(TParticleContext& context, TParticleStack& stack) const {
    context.keepAlive = 1;
    // Nothing is reset between runs: constants are never overwritten, and each computed range is
    // filled by its call before a later step reads it, even after a run that stopped early.
    float* values = m_values.data();
    for (const TStep& step : m_steps) {
        if (!step.function) {
            const float* from = values + step.from.at;
            for (int i = 0; i < step.from.size; ++i)
                context.Float(step.recordAt + i) = from[i];
            continue;
        }
        // The call sees its arguments as the program's run would show them.
        stack.BeginRun();
        for (const TStep::TValue& arg : step.args)
            stack.Push(values + arg.at, arg.size);
        stack.TakeArguments(static_cast<int>(step.args.size()));
        if (!step.function->Evaluate(context, stack)) return false;
        stack.Settle();
        // The result must be one value of exactly the reserved size. With 2 floats reserved at 3,
        // a result of 3 floats would spill into place 5, which may belong to another value.
        if (stack.Depth() != 1 || stack.ValueSize(0) != step.from.size) return false;
        std::copy_n(stack.Value(0), step.from.size, values + step.from.at);
    }
    return true;
}

} // namespace TS50
