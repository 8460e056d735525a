// What each particle function computes, and how it refuses arguments that do not fit: a program of
// constants followed by the function is run on one record.
#include "ParticleTestSupport.h"

#include "core/base/TMersenneTwister.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleStack.h"

#include <cmath>
#include <memory>
#include <optional>

using namespace TS50;
using namespace TS50::testing;

namespace {

// SetUp seeds the shared generator with these words and the random test seeds its twin with them,
// so both must receive the same four in the same order for the draws to match.
constexpr uint32_t kKey[4] = {0x123, 0x234, 0x345, 0x456};

// Copies of what a run left behind, so results stay readable after the fixture's stack has been
// used for another run.
struct Outcome {
    bool ran = false;
    // The value on top of the stack after the run (empty when nothing is left).
    std::vector<float> top;
    // Starts at 1 and is overwritten with the context's flag after the run; fExpire with a
    // non-zero argument turns it to 0.
    uint8_t keepAlive = 1;
    // The floats the program worked on, including any it wrote before a failure.
    std::vector<float> record;
};

// Run builds a program from a list of steps and passes it to RunProgram, which runs it on one
// record and collects the Outcome. The stack, the member list and the captured reports are shared
// by all runs within a test, so report counts add up from run to run.
class ParticleFunctionTest : public ::testing::Test {
protected:
    void SetUp() override { TParticleRandom::SetFixedSeed(kKey); }
    // The seed is set through a static function and would outlast this fixture, so it is taken
    // back after each test.
    void TearDown() override { TParticleRandom::SetFixedSeed(nullptr); }

    // Each call fills a new program, so nothing a function remembers, such as a cycle's position
    // or a fault already reported, carries over. Tests that need that memory keep one program and
    // call RunProgram themselves.
    Outcome Run(const std::vector<Step>& steps, uint32_t elapsedMs = 0,
                std::vector<float> record = std::vector<float>(10, 0.0f)) {
        TParticleProgram program;
        Fill(program, steps);
        return RunProgram(program, elapsedMs, std::move(record));
    }

    Outcome RunProgram(const TParticleProgram& program, uint32_t elapsedMs, std::vector<float> record) {
        Outcome outcome;
        outcome.record = std::move(record);
        TParticleContext context;
        // The context points straight into the outcome's own vector, so what the program writes
        // shows up in the result without copying back. The record must therefore be moved in
        // before this pointer is taken.
        context.record = outcome.record.data();
        context.recordFloats = static_cast<int>(outcome.record.size());
        context.elapsedMs = elapsedMs;
        stack->Prepare(&members);
        outcome.ran = program.Run(context, *stack);
        outcome.keepAlive = context.keepAlive;
        // An empty stack would give index -1 below; top then stays empty, which is how tests see
        // that a function pushed nothing.
        if (stack->Depth() > 0) {
            const int last = stack->Depth() - 1;
            outcome.top.assign(stack->Value(last), stack->Value(last) + stack->ValueSize(last));
        }
        return outcome;
    }

    std::unique_ptr<TParticleStack> stack = std::make_unique<TParticleStack>();
    // Plain pointers that are not owned here; member number -1 reads the first entry.
    std::vector<TParticleFunction*> members;
    ReportCapture reports;
};

// One row of the table: the steps to run, the time given to the run and the floats wanted on top
// of the stack.
struct ResultCase {
    const char* what;
    std::vector<Step> steps;
    uint32_t elapsedMs;
    std::optional<std::vector<float>> expected; // empty: the function fails
};

TEST_F(ParticleFunctionTest, ComputesTheTableOfResults) {
    // vindex counts components from 1, while fSelect counts its choices from 0. fFade takes a
    // time, a start value and then pairs of duration and value: at time 1.5 with 0, (1, 10), (1,
    // 20) the first segment is used up, and half of the second gives 10 + 0.5 * 10 = 15. Times
    // before the start or past the end hold the nearest end value.
    const std::vector<ResultCase> cases = {
        {"add", {C({1, 2}), C({3, 4}), F("add", 2)}, 0, std::vector<float>{4, 6}},
        {"add of unequal sizes", {C({1, 2}), C({3}), F("add", 2)}, 0, std::nullopt},
        {"sub", {C({1, 2, 3}), C({3, 2, 1}), F("sub", 2)}, 0, std::vector<float>{-2, 0, 2}},
        {"mul by a scalar", {C({1, 2}), C({2}), F("mul", 2)}, 0, std::vector<float>{2, 4}},
        {"mul with the scalar first", {C({2}), C({1, 2}), F("mul", 2)}, 0, std::nullopt},
        {"div", {C({2, 4}), C({2}), F("div", 2)}, 0, std::vector<float>{1, 2}},
        {"unm", {C({1, -2}), F("unm", 1)}, 0, std::vector<float>{-1, 2}},
        {"lt true", {C({1}), C({2}), F("lt", 2)}, 0, std::vector<float>{1}},
        {"lt false on equal", {C({2}), C({2}), F("fLess", 2)}, 0, std::vector<float>{0}},
        {"le on equal", {C({2}), C({2}), F("le", 2)}, 0, std::vector<float>{1}},
        {"lt of a vector", {C({1, 2}), C({2}), F("lt", 2)}, 0, std::nullopt},
        {"vindex last", {C({5, 6, 7}), C({3}), F("vindex", 2)}, 0, std::vector<float>{7}},
        {"vindex truncates", {C({5, 6, 7}), C({2.9f}), F("vindex", 2)}, 0, std::vector<float>{6}},
        {"vindex 0", {C({5, 6, 7}), C({0}), F("vindex", 2)}, 0, std::nullopt},
        {"vindex past the end", {C({5, 6, 7}), C({4}), F("vindex", 2)}, 0, std::nullopt},
        {"fTimeScale",
         {C({10, 20}), F("fTimeScale", 1)},
         12,
         std::vector<float>{10.0f * 12 / 1000, 20.0f * 12 / 1000}},
        {"fTimeScale while made", {C({10}), F("fTimeScale", 1)}, 0, std::vector<float>{0}},
        {"fAge", {F("fAge", 0)}, 12, std::vector<float>{12}},
        {"fAge with an argument", {C({1}), F("fAge", 1)}, 12, std::nullopt},
        {"fSelect", {C({1}), C({7, 7}), C({8, 8}), F("fSelect", 3)}, 0, std::vector<float>{8, 8}},
        {"fSelect outside", {C({2}), C({7}), C({8}), F("fSelect", 3)}, 0, std::nullopt},
        {"fFade inside", {C({0.5f}), C({0}), C({1}), C({10}), F("fFade", 4)}, 0, std::vector<float>{5}},
        {"fFade on a boundary",
         {C({1}), C({0}), C({1}), C({10}), C({1}), C({20}), F("fFade", 6)},
         0,
         std::vector<float>{10}},
        {"fFade second segment",
         {C({1.5f}), C({0}), C({1}), C({10}), C({1}), C({20}), F("fFade", 6)},
         0,
         std::vector<float>{15}},
        {"fFade past the end", {C({3}), C({0}), C({1}), C({10}), F("fFade", 4)}, 0, std::vector<float>{10}},
        {"fFade negative time",
         {C({-1}), C({2, 4}), C({1}), C({6, 8}), F("fFade", 4)},
         0,
         std::vector<float>{2, 4}},
        {"fFade of one value", {C({5}), C({3, 4}), F("fFade", 2)}, 0, std::vector<float>{3, 4}},
        {"fFade odd count", {C({5}), C({3}), C({1}), F("fFade", 3)}, 0, std::nullopt},
        {"fHsl white", {C({0, 0, 1, 1}), F("fHsl", 1)}, 0, std::vector<float>{1, 1, 1, 1}},
        {"fHsl red", {C({0, 1, 0.5f, 0.5f}), F("fHsl", 1)}, 0, std::vector<float>{1, 0, 0, 0.5f}},
        {"fHsl not a colour", {C({0, 1, 0.5f}), F("fHsl", 1)}, 0, std::nullopt},
        {"fAlpha",
         {C({1, 0.5f, 0.25f, 1}), C({0.3f}), F("fAlpha", 2)},
         0,
         std::vector<float>{1, 0.5f, 0.25f, 0.3f}},
        {"fAlpha without alpha", {C({1, 0.5f, 0.25f, 1}), F("fAlpha", 1)}, 0, std::nullopt},
        {"fDistance", {C({0, 0}), C({3, 4}), F("fDistance", 2)}, 0, std::vector<float>{5}},
        {"f2dRotation", {C({0}), F("f2dRotation", 1)}, 0, std::vector<float>{1, 0}},
        {"fVec", {C({1}), C({2}), C({3}), F("fVec", 3)}, 0, std::vector<float>{1, 2, 3}},
        {"fVec of a vector", {C({1, 2}), C({3}), F("fVec", 2)}, 0, std::nullopt},
        {"fPick of one", {C({4, 5}), F("fPick", 1)}, 0, std::vector<float>{4, 5}},
        {"fRange of equal ends", {C({3, 4}), C({3, 4}), F("fRange", 2)}, 0, std::vector<float>{3, 4}},
        {"fExpire of 0", {C({0}), F("fExpire", 1)}, 0, std::vector<float>{0}},
        {"too few values", {C({1}), F("add", 2)}, 0, std::nullopt},
    };
    for (const ResultCase& c : cases) {
        const Outcome outcome = Run(c.steps, c.elapsedMs);
        // A failing row has no expected floats to compare, so it must leave the loop body before
        // the optional is read.
        if (!c.expected) {
            EXPECT_FALSE(outcome.ran) << c.what;
            continue;
        }
        ASSERT_TRUE(outcome.ran) << c.what;
        // Must stop the test on a mismatch, because the loop below indexes the expected floats by
        // the size of the actual ones.
        ASSERT_EQ(outcome.top.size(), c.expected->size()) << c.what;
        for (size_t i = 0; i < outcome.top.size(); ++i)
            EXPECT_FLOAT_EQ(outcome.top[i], (*c.expected)[i]) << c.what << " component " << i;
    }
}

TEST_F(ParticleFunctionTest, ActsOnTheParticle) {
    // The value is written whole from the member's offset on: (7, 8, 9) over floats 2 to 4.
    Outcome assigned = Run({C({7, 8, 9}), C({2}), C({2}), F("assign", 3)});
    ASSERT_TRUE(assigned.ran);
    EXPECT_EQ(assigned.record, (std::vector<float>{0, 0, 7, 8, 9, 0, 0, 0, 0, 0}));
    // assign takes its three arguments off the stack and pushes no result.
    EXPECT_TRUE(assigned.top.empty());

    // Past the record's end nothing is written.
    Outcome spilled = Run({C({7, 8, 9}), C({8}), C({3}), F("assign", 3)});
    // Three floats from offset 8 would need float 10 of a record that ends at 9; the whole write
    // is refused, so floats 8 and 9 stay 0 too.
    EXPECT_FALSE(spilled.ran);
    EXPECT_EQ(spilled.record, std::vector<float>(10, 0.0f));
    Outcome readOnly = Run({C({7}), C({-1}), C({1}), F("assign", 3)});
    EXPECT_FALSE(readOnly.ran);

    Outcome expired = Run({C({2}), F("fExpire", 1)});
    ASSERT_TRUE(expired.ran);
    // Any non-zero argument counts as true: 2 clears the flag and leaves 1 on the stack.
    EXPECT_EQ(expired.keepAlive, 0);
    EXPECT_EQ(expired.top, std::vector<float>{1});

    // Component 3 of a 2-float member at 0 is the next member's first float; float 10 is outside.
    std::vector<float> record = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10};
    EXPECT_EQ(Run({C({0}), C({3}), F("index", 2)}, 0, record).top, std::vector<float>{3});
    EXPECT_FALSE(Run({C({8}), C({3}), F("index", 2)}, 0, record).ran);
    // Only the spilled assignment and the failed index are reported; the assignment to offset -1
    // fails silently.
    ASSERT_EQ(reports.lines.size(), 2u);
    EXPECT_EQ(reports.lines[0], "FAssign: writes past the end of the record");
    EXPECT_EQ(reports.lines[1], "Out of range parameter index [3]");

    // Component 2 of the member at 4 is float 4 + 2 - 1 = 5. Run takes the record by value, so the
    // 42 lands in the outcome's copy and the reads further down still find 6 there.
    Outcome set = Run({C({4}), C({2}), C({42}), F("newindex", 3)}, 0, record);
    ASSERT_TRUE(set.ran);
    EXPECT_EQ(set.record[5], 42.0f);
    EXPECT_EQ(set.top, std::vector<float>{42});
    // 9 + 2 - 1 = 10, one past the last float.
    EXPECT_FALSE(Run({C({9}), C({2}), C({42}), F("newindex", 3)}).ran);

    EXPECT_EQ(Run({M(4, 3)}, 0, record).top, (std::vector<float>{5, 6, 7}));
    EXPECT_FALSE(Run({M(8, 3)}, 0, record).ran);
}

// A game-side function read like a member: it pushes its stored vector.
class Locus : public TParticleFunction {
public:
    // Has to agree with the number of floats Evaluate pushes.
    int ResultSize(int, const uint8_t*) const override { return 2; }
    // Passing on the result of Push makes the run fail when the stack has no room.
    bool Evaluate(TParticleContext&, TParticleStack& stack) override { return stack.Push(value, 2); }
    float value[2] = {30, 40};
};

TEST_F(ParticleFunctionTest, ReadsFunctionMembers) {
    Locus locus;
    locus.SetName("dLocus");
    // The list keeps only the address, so locus has to live through every run that follows.
    members.push_back(&locus);
    EXPECT_EQ(Run({M(-1, 2)}).top, (std::vector<float>{30, 40}));
    EXPECT_EQ(Run({C({-1}), C({2}), F("index", 2)}).top, std::vector<float>{40});
    // A function member is bounded by its own two floats, whereas indexing a record member may run
    // on into the next member.
    EXPECT_FALSE(Run({C({-1}), C({3}), F("index", 2)}).ran);
    EXPECT_EQ(reports.lines.back(), "Out of range parameter index [3] when indexing dLocus");
    // A function member cannot be assigned; a member number nobody registered fails.
    EXPECT_FALSE(Run({C({1, 2}), C({-1}), C({2}), F("assign", 3)}).ran);
    EXPECT_FALSE(Run({M(-2, 2)}).ran);
}

TEST_F(ParticleFunctionTest, CyclesStepThroughTheirRange) {
    // One program serves all n runs because the cycle function remembers its position between
    // them; a fresh program each time would return the first value again and again.
    auto steps = [this](const char* name, float count, int n) {
        TParticleProgram program;
        Fill(program, {C({0}), C({360}), C({count}), F(name, 3)});
        std::vector<float> values;
        for (int i = 0; i < n; ++i)
            values.push_back(RunProgram(program, 0, std::vector<float>(10, 0.0f)).top.at(0));
        return values;
    };
    // An open cycle divides the range by the count, 360 / 8 = 45, and wraps before it reaches the
    // end value.
    EXPECT_EQ(steps("fOpenCycle", 8, 9), (std::vector<float>{0, 45, 90, 135, 180, 225, 270, 315, 0}));
    const std::vector<float> closed = steps("fClosedCycle", 8, 9);
    // A closed cycle includes both ends, so 8 values leave 7 gaps of 360 / 7; the eighth value is
    // 360 and the ninth starts over.
    EXPECT_FLOAT_EQ(closed[1], 360.0f / 7);
    EXPECT_EQ(closed[7], 360.0f);
    EXPECT_EQ(closed[8], 0.0f);
    EXPECT_EQ(steps("fClosedCycle", 2, 4), (std::vector<float>{0, 360, 0, 360}));
    EXPECT_EQ(steps("fOpenCycle", 1, 3), (std::vector<float>{0, 0, 0}));
}

TEST_F(ParticleFunctionTest, RandomFunctionsDrawFromTheSharedGenerator) {
    // Has to be drawn from in exactly the order the functions below draw: one draw too many or too
    // few shifts every later expectation.
    TMersenneTwister twin;
    twin.SeedByArray(kKey, 4);
    // The product is formed in double and only then narrowed to float; the comparisons below are
    // exact, so the rounding has to happen at the same point.
    auto uniform = [&twin] { return static_cast<float>(twin.Next() * 2.3283063671497593e-10); };

    const Outcome range = Run({C({0, 10}), C({1, 20}), F("fRange", 2)});
    // fRange draws once per component, the first draw going to component 0, so u0 must be taken
    // before u1.
    const float u0 = uniform(), u1 = uniform();
    EXPECT_EQ(range.top, (std::vector<float>{0 + u0 * 1, 10 + u1 * 10}));

    const Outcome radius = Run({C({5}), F("f2dRadius", 1)});
    const float angle = static_cast<float>(2.0 * uniform() * 3.1415927410125732);
    EXPECT_EQ(radius.top, (std::vector<float>{5 * std::cos(angle), 5 * std::sin(angle)}));

    const Outcome pick = Run({C({1}), C({2}), C({3}), F("fPick", 3)});
    // fPick draws through RandomReal53 instead of the scaled Next. A draw of 0.5 gives floor(1.5)
    // = 1 and so picks the second value, 2.
    EXPECT_EQ(pick.top, std::vector<float>{static_cast<float>(1 + std::floor(twin.RandomReal53() * 3))});
}

TEST_F(ParticleFunctionTest, DebugLogsEveryArgument) {
    const Outcome outcome = Run({C({1, 2}), C({0.5f}), F("fDebug", 2)});
    EXPECT_TRUE(outcome.ran);
    EXPECT_TRUE(outcome.top.empty());
    ASSERT_EQ(reports.lines.size(), 1u);
    // Each argument becomes one bracketed group followed by a space, hence the space at the end of
    // the line.
    EXPECT_EQ(reports.lines[0], "Particle Values: (1.000000,2.000000) (0.500000) ");
}

TEST_F(ParticleFunctionTest, AFailingEntryStopsTheRestOfTheRunAndIsReportedOnce) {
    TParticleProgram program;
    // The first statement fails (mul by a vector); the assignment behind it never runs.
    Fill(program, {C({1}), C({1, 2}), F("mul", 2), C({5}), C({0}), C({1}), F("assign", 3)});
    // The same program runs three times, so its mul function fails three times but may report only
    // the first.
    for (int i = 0; i < 3; ++i) {
        const Outcome outcome = RunProgram(program, 0, std::vector<float>(4, 0.0f));
        EXPECT_FALSE(outcome.ran);
        // Would be 5 if the assignment had run.
        EXPECT_EQ(outcome.record[0], 0.0f);
    }
    ASSERT_EQ(reports.lines.size(), 1u);
    EXPECT_EQ(reports.lines[0], "FMul: multiplies by a value that is not a scalar");
}

TEST_F(ParticleFunctionTest, TheStackRefusesToOverflow) {
    std::vector<Step> steps;
    // 256 single floats are refused although the 254 four-float values at the end pass, so it is
    // the number of entries that matters here, not only the floats they hold.
    for (int i = 0; i < 256; ++i)
        steps.push_back(C({1}));
    EXPECT_FALSE(Run(steps).ran);
    steps.assign(256, C({1, 2, 3, 4}));
    EXPECT_FALSE(Run(steps).ran);
    steps.assign(255, C({1, 2, 3, 4}));
    // Leaves 254 entries, 1016 floats in all, which the stack must still accept.
    steps.resize(254);
    EXPECT_TRUE(Run(steps).ran);
}

} // namespace
