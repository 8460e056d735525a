// The collection's record order, creating and animating particles, and the batch form of a
// program, which must give exactly what running it particle by particle gives.
#include "ParticleTestSupport.h"

#include "core/particle/TParticleBatchPlan.h"
#include "core/particle/TParticleCollection.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleInitPlan.h"
#include "core/particle/TParticleProgramSet.h"
#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleStack.h"

#include <cstring>
#include <random>

using namespace TS50;
using namespace TS50::testing;

namespace {

std::vector<int> LiveIndexes(const TParticleCollection& collection) {
    std::vector<int> indexes;
    for (int i = collection.FirstLive(); i != TParticleCollection::kNone; i = collection.Next(i))
        indexes.push_back(i);
    return indexes;
}

std::vector<float> Floats(const TParticleCollection& collection, int index) {
    std::vector<float> floats;
    for (int f = 0; f < collection.GetFloatsPerRecord(); ++f)
        floats.push_back(collection.Record(index)[f * TParticleCollection::kFloatStride]);
    return floats;
}

std::vector<int> FreeIndexes(const TParticleCollection& collection) {
    std::vector<int> indexes;
    for (int i = collection.FirstFree(); i != TParticleCollection::kNone; i = collection.Next(i))
        indexes.push_back(i);
    return indexes;
}

TEST(ParticleCollectionTest, HandsOutRecordsFromTheBlockEndAndReusesTheLastFreed) {
    TParticleCollection collection;
    collection.Allocate(3, 10);
    EXPECT_EQ(collection.Create(), 2);
    EXPECT_EQ(collection.Create(), 1);
    EXPECT_EQ(collection.Create(), 0);
    EXPECT_EQ(collection.Create(), TParticleCollection::kNone);
    // Newest first.
    EXPECT_EQ(LiveIndexes(collection), (std::vector<int>{0, 1, 2}));
    // Records lie in tiles, float by float: float 1 of record 2 is one tile row behind float 0.
    EXPECT_EQ(collection.Record(2), collection.GetBlock() + 2);
    EXPECT_EQ(&collection.Record(2)[TParticleCollection::kFloatStride], collection.GetBlock() + 66);
    EXPECT_EQ(collection.GetLiveCount(), 3);

    collection.Expire(1);
    collection.Expire(1); // not live any more: nothing changes
    EXPECT_EQ(collection.GetLiveCount(), 2);
    EXPECT_EQ(LiveIndexes(collection), (std::vector<int>{0, 2}));
    EXPECT_EQ(collection.Create(), 1);

    // A new layout drops the live particles; a block handed in stays the caller's.
    std::vector<float> block(TParticleCollection::BlockFloats(2, 4));
    EXPECT_EQ(block.size(), 256u);
    collection.Allocate(2, 4, block.data());
    EXPECT_EQ(collection.GetLiveCount(), 0);
    EXPECT_EQ(FreeIndexes(collection), (std::vector<int>{1, 0}));
    EXPECT_EQ(collection.GetBlock(), block.data());
    collection.Allocate(0, 4);
    EXPECT_EQ(collection.Create(), TParticleCollection::kNone);
    collection.Clear();
    EXPECT_EQ(collection.GetCapacity(), 0);
}

class ParticleProgramTest : public ::testing::Test {
protected:
    static constexpr float kDefaults[3] = {7, 8, 9};

    void Create(float count) { set.CreateParticles(count, collection, kDefaults, 3); }

    TParticleProgramSet set;
    TParticleCollection collection;
    ReportCapture reports;
};

TEST_F(ParticleProgramTest, CreatesWholeParticlesAndCarriesTheFraction) {
    collection.Allocate(4, 5);
    // The init program sets float 4 to 1 and asks to expire the particle, which lives all the same.
    Fill(set.GetInitProgram(), {C({1}), C({4}), C({1}), F("assign", 3), C({1}), F("fExpire", 1)});
    Create(0.5f); // creates one and owes half a particle
    EXPECT_EQ(collection.GetLiveCount(), 1);
    Create(0.5f);
    EXPECT_EQ(collection.GetLiveCount(), 1);
    EXPECT_EQ(Floats(collection, collection.FirstLive()), (std::vector<float>{7, 8, 9, 0, 1}));

    Create(1.5f);
    EXPECT_EQ(collection.GetLiveCount(), 3);
    EXPECT_FLOAT_EQ(set.GetPendingParticles(), -0.5f);
    // More than the free records: the rest of the request is dropped.
    Create(5.5f);
    EXPECT_EQ(collection.GetLiveCount(), 4);
    EXPECT_EQ(set.GetPendingParticles(), 0.0f);

    TParticleCollection empty;
    set.CreateParticles(3, empty, kDefaults, 3);
    EXPECT_EQ(set.GetPendingParticles(), 0.0f);
}

TEST_F(ParticleProgramTest, AnimatesEveryLiveParticleAndReusesExpiredRecordsFirst) {
    collection.Allocate(4, 4);
    // Float 3 counts the updates; at the second the particle expires.
    Fill(set.GetAnimProgram(), {M(3, 1), C({1}), F("add", 2), C({3}), C({1}), F("assign", 3), C({2}), M(3, 1),
                                F("le", 2), F("fExpire", 1)});
    ASSERT_NE(set.GetAnimProgram().GetBatchPlan(4), nullptr);
    Create(2);
    set.Animate(12, collection);
    EXPECT_EQ(collection.GetLiveCount(), 2);
    Create(1); // record 1: made this update, animated with the others
    set.Animate(12, collection);
    EXPECT_EQ(collection.GetLiveCount(), 1);
    EXPECT_EQ(Floats(collection, collection.FirstLive())[3], 1.0f);
    // The two expired records: the walk met record 2 (newer) first, so record 3 was freed last.
    EXPECT_EQ(FreeIndexes(collection), (std::vector<int>{3, 2, 0}));
    Create(1);
    EXPECT_EQ(collection.FirstLive(), 3);
}

// The record layout of the programs below: position 0-1, up 2-3, scale 4, colour 5-8, frame 9,
// velocity 10-11, age 12, a spare float 13.
const std::vector<std::vector<Step>> kBatchPrograms = {
    // gravity, motion, age, colour ramp, expiry: a typical effect
    {M(10, 2),
     C({0, 98}),
     F("fTimeScale", 1),
     F("add", 2),
     C({10}),
     C({2}),
     F("assign", 3),
     M(0, 2),
     M(10, 2),
     F("fTimeScale", 1),
     F("add", 2),
     C({0}),
     C({2}),
     F("assign", 3),
     M(12, 1),
     F("fAge", 0),
     F("add", 2),
     C({12}),
     C({1}),
     F("assign", 3),
     M(12, 1),
     C({1, 1, 0, 1}),
     C({500}),
     C({1, 0.5f, 0, 1}),
     C({500}),
     C({1, 0, 0, 0}),
     F("fFade", 6),
     C({5}),
     C({4}),
     F("assign", 3),
     C({900}),
     M(12, 1),
     F("lt", 2),
     F("fExpire", 1)},
    // index, newindex, vindex, select
    {C({0}),         C({2}),          F("index", 2), C({13}),          C({1}),        F("assign", 3),
     C({13}),        C({1}),          M(0, 1),       F("newindex", 3), C({4}),        C({1}),
     F("assign", 3), M(0, 1),         M(1, 1),       M(12, 1),         F("fVec", 3),  C({2}),
     F("vindex", 2), C({4}),          C({1}),        F("assign", 3),   C({1}),        M(0, 2),
     M(10, 2),       F("fSelect", 3), C({0}),        C({2}),           F("assign", 3)},
    // colour functions and arithmetic
    {M(5, 4),     F("fHsl", 1),      C({5}), C({4}),         F("assign", 3), M(5, 4),
     M(12, 1),    F("fAlpha", 2),    C({5}), C({4}),         F("assign", 3), M(0, 2),
     M(10, 2),    F("fDistance", 2), C({2}), F("mul", 2),    C({3}),         F("div", 2),
     F("unm", 1), C({13}),           C({1}), F("assign", 3), M(12, 1),       F("f2dRotation", 1),
     M(10, 2),    F("sub", 2),       C({2}), C({2}),         F("assign", 3)},
    // fades of many segments, and of values that vary from particle to particle
    {M(12, 1), C({0}),         C({100}), C({1}),   C({100}),      C({2}),         C({100}),
     C({3}),   C({100}),       C({4}),   C({100}), C({5}),        F("fFade", 12), C({13}),
     C({1}),   F("assign", 3), M(12, 1), M(0, 2),  C({300}),      C({0, 0}),      C({300}),
     M(10, 2), F("fFade", 6),  C({2}),   C({2}),   F("assign", 3)},
    // a value read before its member is overwritten keeps the old floats; a value wider than its
    // member runs into the next one; a value left on the stack stays there
    {M(0, 2), M(10, 2),       C({0}),         C({2}),       F("assign", 3), M(0, 2),        F("sub", 2),
     C({10}), C({2}),         F("assign", 3), M(0, 4),      C({1}),         C({4}),         F("assign", 3),
     M(5, 2), C({1, 1}),      F("add", 2),    F("fAge", 0), C({2}),         F("mul", 2),    C({13}),
     C({1}),  F("assign", 3), M(13, 1),       C({24}),      F("le", 2),     F("fExpire", 1)},
};

struct Particles {
    TParticleCollection collection;
    std::vector<float> block;
};

void Populate(Particles& particles, int count, int floats, uint32_t seed) {
    particles.block.resize(TParticleCollection::BlockFloats(count, floats));
    particles.collection.Allocate(count, floats, particles.block.data());
    std::mt19937 random(seed);
    std::uniform_real_distribution<float> value(-1000.0f, 1000.0f);
    for (int i = 0; i < count - 3; ++i) {
        float* record = particles.collection.Record(particles.collection.Create());
        for (int f = 0; f < floats; ++f)
            record[f * TParticleCollection::kFloatStride] =
                f == 12 ? static_cast<float>(i * 4 % 1200) : value(random);
    }
}

TEST_F(ParticleProgramTest, ABatchGivesWhatEachParticleGives) {
    constexpr int kFloats = 14;
    constexpr int kCount = 300; // several batches and a partial one
    int programNumber = 0;
    for (const std::vector<Step>& steps : kBatchPrograms) {
        SCOPED_TRACE(programNumber++);
        TParticleProgramSet batch;
        Fill(batch.GetAnimProgram(), steps);
        ASSERT_NE(batch.GetAnimProgram().GetBatchPlan(kFloats), nullptr);
        Particles batched, single;
        Populate(batched, kCount, kFloats, 5);
        Populate(single, kCount, kFloats, 5);

        for (uint32_t step : {12u, 12u, 0u, 400u}) {
            batch.Animate(step, batched.collection);
            // Particle by particle, as the animation pass is specified.
            TParticleStack stack;
            stack.Prepare(nullptr);
            TParticleContext context;
            context.recordFloats = kFloats;
            context.floatStride = TParticleCollection::kFloatStride;
            context.elapsedMs = step;
            for (int i = single.collection.FirstLive(); i != TParticleCollection::kNone;) {
                const int index = i;
                i = single.collection.Next(i);
                context.record = single.collection.Record(index);
                batch.GetAnimProgram().Run(context, stack);
                if (!context.keepAlive) single.collection.Expire(index);
            }
            ASSERT_EQ(LiveIndexes(batched.collection), LiveIndexes(single.collection));
            ASSERT_EQ(FreeIndexes(batched.collection), FreeIndexes(single.collection));
            // Bit for bit, on the live records (a batch also works on the free ones, unseen).
            for (int i : LiveIndexes(single.collection)) {
                const std::vector<float> a = Floats(batched.collection, i), b = Floats(single.collection, i);
                ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "record " << i;
            }
        }
    }
    EXPECT_TRUE(reports.lines.empty());
}

TEST_F(ParticleProgramTest, ProgramsThatCannotRunInBatchesRunParticleByParticle) {
    const std::vector<std::vector<Step>> programs = {
        {C({0}), C({1}), F("fRange", 2), C({0}), C({1}), F("assign", 3)},
        {C({0}), C({1}), F("fPick", 2), C({0}), C({1}), F("assign", 3)},
        {C({3}), F("f2dRadius", 1), C({0}), C({2}), F("assign", 3)},
        {C({0}), C({1}), C({4}), F("fOpenCycle", 3), C({0}), C({1}), F("assign", 3)},
        {M(0, 1), F("fDebug", 1)},
        {M(-1, 2), C({0}), C({2}), F("assign", 3)},
        // the record offset comes from the particle
        {C({1}), M(3, 1), C({1}), F("assign", 3)},
        // component 3 of a 1-float value, a float outside the record, a short stack
        {C({1}), C({3}), F("vindex", 2)},
        {C({2}), C({4}), C({1}), F("assign", 3)},
        {C({1}), F("add", 2)},
    };
    for (size_t i = 0; i < programs.size(); ++i) {
        TParticleProgram program;
        Fill(program, programs[i]);
        EXPECT_EQ(program.GetBatchPlan(4), nullptr) << i;
    }
}

} // namespace

namespace {

// Start-up programs a plan takes: constants, random values, arithmetic on them, values written
// over more than one member, a member written twice, a call that fails half way.
const std::vector<std::vector<Step>> kInitPrograms = {
    {C({3}),         F("f2dRadius", 1),
     C({0}),         C({2}),
     F("assign", 3), C({-70, -220}),
     C({70, -150}),  F("fRange", 2),
     C({2}),         C({2}),
     F("assign", 3), C({0.6f}),
     C({1.2f}),      F("fRange", 2),
     C({4}),         C({1}),
     F("assign", 3), C({1, 0.95f, 0.4f, 1}),
     C({5}),         C({4}),
     F("assign", 3)},
    {C({0.5f}), F("f2dRotation", 1), C({0}), C({0}), F("fRange", 2), F("mul", 2), C({1, 2}), F("sub", 2),
     F("unm", 1), C({4}), F("div", 2), C({6}), C({2}), F("assign", 3)},
    {C({1}),
     C({2}),
     C({3}),
     F("fVec", 3),
     C({0.1f, 0.2f, 0.3f}),
     F("add", 2),
     C({9}),
     C({1}),
     F("assign", 3),
     C({0.2f, 0.5f, 0.5f, 1}),
     F("fHsl", 1),
     C({0}),
     C({1}),
     F("fRange", 2),
     F("fAlpha", 2),
     C({0}),
     C({4}),
     F("assign", 3),
     C({1, 1}),
     C({4, 5}),
     F("fDistance", 2),
     C({0}),
     C({1}),
     F("assign", 3)},
    // The last write wins; a call given values of two sizes fails and ends the particle's start.
    {C({1}), C({3}), C({1}), F("assign", 3), C({0}), C({1}), F("fRange", 2), C({3}), C({1}), F("assign", 3),
     C({0}), C({1, 2}), F("fRange", 2), C({7}), C({1}), F("assign", 3)},
};

} // namespace

TEST_F(ParticleProgramTest, AStartUpPlanGivesWhatTheProgramGivesEntryByEntry) {
    constexpr int kFloats = 13;
    constexpr int kCount = 40;
    const uint32_t key[4] = {9, 8, 7, 6};
    int programNumber = 0;
    for (const std::vector<Step>& steps : kInitPrograms) {
        SCOPED_TRACE(programNumber++);
        TParticleProgramSet planned;
        Fill(planned.GetInitProgram(), steps);
        ASSERT_NE(planned.GetInitProgram().GetInitPlan(kFloats), nullptr);
        TParticleCollection withPlan, entryByEntry;
        withPlan.Allocate(kCount, kFloats);
        entryByEntry.Allocate(kCount, kFloats);
        reports.lines.clear();
        TParticleRandom::SetFixedSeed(key);
        planned.CreateParticles(kCount, withPlan, kDefaults, 3);
        const std::vector<std::string> plannedReports = reports.lines;
        // Entry by entry, as new particles are specified, from the same draws (functions of its own:
        // a function reports a fault once).
        TParticleProgram reference;
        Fill(reference, steps);
        reports.lines.clear();
        TParticleRandom::SetFixedSeed(key);
        TParticleStack stack;
        stack.Prepare(nullptr);
        TParticleContext context;
        context.recordFloats = kFloats;
        context.floatStride = TParticleCollection::kFloatStride;
        for (int i = 0; i < kCount; ++i) {
            context.record = entryByEntry.Record(entryByEntry.Create());
            for (int f = 0; f < kFloats; ++f)
                context.Float(f) = f < 3 ? kDefaults[f] : 0.0f;
            reference.Run(context, stack);
        }
        EXPECT_EQ(reports.lines, plannedReports);
        ASSERT_EQ(LiveIndexes(withPlan), LiveIndexes(entryByEntry));
        for (int i : LiveIndexes(entryByEntry)) {
            const std::vector<float> a = Floats(withPlan, i), b = Floats(entryByEntry, i);
            ASSERT_EQ(std::memcmp(a.data(), b.data(), a.size() * sizeof(float)), 0) << "record " << i;
        }
    }
    TParticleRandom::SetFixedSeed(nullptr);
}

TEST_F(ParticleProgramTest, StartUpProgramsThatReadOrWriteOutsideFixedPlacesRunEntryByEntry) {
    const std::vector<std::vector<Step>> programs = {
        {C({0}), C({1}), F("fPick", 2), C({0}), C({1}), F("assign", 3)},
        {C({0}), C({1}), C({4}), F("fOpenCycle", 3), C({0}), C({1}), F("assign", 3)},
        {M(0, 1), C({1}), C({1}), F("assign", 3)},
        // a function member's negative offset, an offset from the particle, a write past the record
        {C({1, 2}), C({-1}), C({2}), F("assign", 3)},
        {C({1}), M(3, 1), C({1}), F("assign", 3)},
        {C({1, 2}), C({3}), C({2}), F("assign", 3)},
        {C({1}), F("add", 2)},
    };
    for (size_t i = 0; i < programs.size(); ++i) {
        TParticleProgram program;
        Fill(program, programs[i]);
        EXPECT_EQ(program.GetInitPlan(4), nullptr) << i;
    }
}
