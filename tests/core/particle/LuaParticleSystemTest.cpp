// Particle effects driven through their Lua API: what statements compile to, the members' layout,
// starting effects from text and files, the shared generator's arithmetic, one Lua state per
// system or one for all, and a whole effect's life.
#include "ParticleTestSupport.h"

#include "core/base/TMersenneTwister.h"
#include "core/particle/FCycle.h"
#include "core/particle/TLuaParticleSystem.h"
#include "core/particle/TParticleContext.h"
#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleRenderer.h"
#include "core/particle/TParticleStack.h"
#include "core/system/Settings.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <cmath>
#include <fstream>
#include <set>

using namespace TS50;
using namespace TS50::testing;
using namespace TS50::support;

namespace {

// Seeds both the shared generator in SetUp and the twin in the random test, so the two give the
// same sequence only while both use these four words.
constexpr uint32_t kKey[4] = {0x123, 0x234, 0x345, 0x456};

// One line per step: the function's class, its argument count and a constant's floats.
std::vector<std::string> Describe(const TParticleProgram& program) {
    // Turns a program into text that a test can compare whole: "FAdd/2" is a step taking two
    // arguments. A constant's floats are cut to whole numbers, so 0.5 would read as 0; the scripts
    // described here use whole constants only.
    std::vector<std::string> lines;
    for (const TParticleEntry& entry : program.GetEntries()) {
        std::string line = entry.function->GetClassName();
        if (entry.function->IsA(&FPush::ClassId)) {
            const auto& push = static_cast<const FPush&>(*entry.function);
            for (int i = 0; i < push.GetSize(); ++i)
                line += " " + std::to_string(static_cast<int>(push.GetValues()[i]));
        } else if (entry.function->IsA(&FGetParticleParam::ClassId)) {
            // A read of a member prints its offset and then its size, in floats. The IsA test
            // above is what makes the static_cast valid.
            const auto& read = static_cast<const FGetParticleParam&>(*entry.function);
            line += " " + std::to_string(read.GetOffset()) + "," + std::to_string(read.GetSize());
        } else {
            line += "/" + std::to_string(entry.argCount);
        }
        lines.push_back(line);
    }
    return lines;
}

// lua_tonumber gives 0 for nil and for text that is no number, so a result of 0 does not prove
// that the global exists; GlobalIsNil tells the two apart. The pop leaves the Lua stack as it was
// found.
double GlobalNumber(lua_State* L, const char* name) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    const double value = lua_tonumber(L, -1);
    lua_pop(L, 1);
    return value;
}

bool GlobalIsNil(lua_State* L, const char* name) {
    lua_getfield(L, LUA_GLOBALSINDEX, name);
    const bool nil = lua_isnil(L, -1);
    lua_pop(L, 1);
    return nil;
}

class LuaParticleSystemTest : public ::testing::Test {
protected:
    // Settings and the fixed seed outlive a fixture, so both are set here before a test builds its
    // first system, and put back in TearDown.
    void SetUp() override {
        ClearSettings();
        folder.MountEngineFolders();
        TParticleRandom::SetFixedSeed(kKey);
    }
    void TearDown() override {
        // A null key ends the fixed seeding, so tests that run later in the same process do not
        // inherit kKey.
        TParticleRandom::SetFixedSeed(nullptr);
        ClearSettings();
    }

    // The name is relative to the "user" folder, which scripts reach as "user:". The stream is a
    // temporary that closes at the end of its statement, so the text is on disk before Init reads
    // it.
    void WriteScript(const std::string& name, const std::string& text) {
        std::filesystem::create_directories((folder / "user" / name).parent_path());
        std::ofstream(folder / "user" / name) << text;
    }

    // Must stay ahead of the log, whose path is built from it; members are built in this order and
    // destroyed in reverse.
    TTestFolder folder{"particles"};
    TTraceLogCapture log{folder / "log"};
};

TEST_F(LuaParticleSystemTest, CompilesAStatementIntoPostfixSteps) {
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("pVelocity = Allocate(2) pVelocity:Anim(pVelocity + fTimeScale(Vec2(0, 98)))"));
    // The renderer's members take floats 0 to 9, so pVelocity starts at 10 with two floats.
    // Operands come before the function that takes them, and FAssign takes three: the value, then
    // the member's offset, 10, and its size, 2.
    EXPECT_EQ(Describe(system.GetPrograms().GetAnimProgram()),
              (std::vector<std::string>{"FGetParticleParam 10,2", "FPush 0 98", "FTimeScale/1", "FAdd/2",
                                        "FPush 10", "FPush 2", "FAssign/3"}));
    EXPECT_TRUE(system.GetPrograms().GetInitProgram().IsEmpty());
    EXPECT_TRUE(system.GetPrograms().GetPendingProgram().IsEmpty());

    // Init statements on members go to the initialisation program; a global Init statement, like
    // Anim, to the animation program.
    ASSERT_TRUE(system.Init("pColor:Init(fRange(Color(1, 1, 1, 1), Color(0, 0, 0, 0))) "
                            "Init(fExpire(fGreater(pScale, 2)))"));
    // pColor lies at offset 5 with four floats, hence the pushes of 5 and 4 before FAssign.
    EXPECT_EQ(Describe(system.GetPrograms().GetInitProgram()),
              (std::vector<std::string>{"FPush 1 1 1 1", "FPush 0 0 0 0", "FRange/2", "FPush 5", "FPush 4",
                                        "FAssign/3"}));
    // A global statement has no member to write to, so it ends with its own function and no
    // FAssign follows.
    EXPECT_EQ(Describe(system.GetPrograms().GetAnimProgram()).back(), "FExpire/1");
    // Programs carry over from one Init to the next: the first statement holds steps 0 to 6, so
    // index 8 is the second step of the global one, its read of pScale.
    EXPECT_EQ(Describe(system.GetPrograms().GetAnimProgram()).at(8), "FGetParticleParam 4,1");
}

TEST_F(LuaParticleSystemTest, LaysOutTheRenderersMembersFirst) {
    TLuaParticleSystem system;
    lua_State* L = system.GetLuaState();
    // GetParticleMemberParts answers an offset and a size. The tables are unpacked into plain
    // globals because GlobalNumber reads a global by name, not an entry of a table.
    ASSERT_TRUE(system.Init("offsets = {} sizes = {} "
                            "for i, m in ipairs({pPosition, pUp, pScale, pColor, pFrame}) do "
                            "  offsets[i], sizes[i] = GetParticleMemberParts(m) end "
                            "o1, o2, o3, o4, o5 = unpack(offsets) s1, s2, s3, s4, s5 = unpack(sizes)"));
    const double offsets[] = {GlobalNumber(L, "o1"), GlobalNumber(L, "o2"), GlobalNumber(L, "o3"),
                              GlobalNumber(L, "o4"), GlobalNumber(L, "o5")};
    const double sizes[] = {GlobalNumber(L, "s1"), GlobalNumber(L, "s2"), GlobalNumber(L, "s3"),
                            GlobalNumber(L, "s4"), GlobalNumber(L, "s5")};
    // Each offset is the sum of the sizes before it: 0, then 2, 2 + 2 = 4, 4 + 1 = 5 and 5 + 4 =
    // 9. The last member adds one float, which makes 10 in all.
    EXPECT_EQ(std::vector<double>(std::begin(offsets), std::end(offsets)),
              (std::vector<double>{0, 2, 4, 5, 9}));
    EXPECT_EQ(std::vector<double>(std::begin(sizes), std::end(sizes)), (std::vector<double>{2, 2, 1, 4, 1}));
    EXPECT_EQ(system.GetPrograms().GetFloatsPerParticle(), 10);

    // Past 255 floats a particle takes no more members.
    ASSERT_TRUE(system.Init("big = Allocate(245) tooBig = Allocate(1)"));
    EXPECT_FALSE(GlobalIsNil(L, "big"));
    EXPECT_TRUE(GlobalIsNil(L, "tooBig"));
    EXPECT_EQ(system.GetPrograms().GetFloatsPerParticle(), 255);
}

// CompileParam answers a value's size and adds its steps to the pending program. No statement
// follows to take them, so they are still there to be compared at the end.
TEST_F(LuaParticleSystemTest, CompileParamAnswersDeclaredSizes) {
    TLuaParticleSystem system;
    lua_State* L = system.GetLuaState();
    ASSERT_TRUE(system.Init("a = CompileParam(pColor) b = CompileParam(7) c = CompileParam(Vec3(1, 2, 3)) "
                            "d = CompileParam('seven') e = CompileParam('8') "
                            "f = CompileParam({1, 2, 3, 4, 5}) g = CompileParam({cmd = '', pUp, 5})"));
    EXPECT_EQ(GlobalNumber(L, "a"), 4);
    EXPECT_EQ(GlobalNumber(L, "b"), 1);
    EXPECT_EQ(GlobalNumber(L, "c"), 3);
    // Text that does not read as a number has size 0 and adds no step, while '8' compiles like the
    // number 8. The plain table of five numbers answers nil and also leaves no step behind.
    EXPECT_EQ(GlobalNumber(L, "d"), 0);
    EXPECT_EQ(GlobalNumber(L, "e"), 1);
    EXPECT_TRUE(GlobalIsNil(L, "f"));
    EXPECT_EQ(GlobalNumber(L, "g"), 2);
    EXPECT_EQ(Describe(system.GetPrograms().GetPendingProgram()),
              (std::vector<std::string>{"FGetParticleParam 5,4", "FPush 7", "FPush 1 2 3", "FPush 8",
                                        "FGetParticleParam 2,2", "FPush 5", "FVec/2"}));
}

TEST_F(LuaParticleSystemTest, AStatementNamingAnUnknownFunctionAddsNothing) {
    TLuaParticleSystem system;
    // Init still succeeds, since the error is only logged. The read of pScale that precedes the
    // unknown function must not survive in either program, or the next statement would start with
    // a stray value.
    ASSERT_TRUE(system.Init("pScale:Anim(pScale + CreateValue('fNoSuch', {pScale, 2}))"));
    EXPECT_TRUE(system.GetPrograms().GetAnimProgram().IsEmpty());
    EXPECT_TRUE(system.GetPrograms().GetPendingProgram().IsEmpty());
    EXPECT_EQ(log.Count("Lua error: Type not found: fNoSuch"), 1u);
    // A quote in the name is only text.
    ASSERT_TRUE(system.Init("Anim(CreateValue(\"x'); Done() --\", {}))"));
    // Were the name pasted into Lua source, its quote would close the string and Done() would run.
    // The system not being done, and the whole name appearing in the log, show that it was handled
    // as data.
    EXPECT_FALSE(system.IsDone());
    EXPECT_EQ(log.Count("Type not found: x'); Done() --"), 1u);
}

TEST_F(LuaParticleSystemTest, AStatementNestedTooDeeplyIsRefused) {
    TLuaParticleSystem system;
    // The table t contains itself, so following its values would never end without the depth
    // limit. Init succeeds all the same, and the refused statement leaves no steps ahead of those
    // of the second.
    ASSERT_TRUE(system.Init("local t = {} t[1] = t pScale:Anim({cmd = 'add', params = t}) "
                            "pScale:Anim(pScale + 1)"));
    EXPECT_EQ(log.Count("A statement nests more than 64 values deep"), 1u);
    // The statement after it compiles as ever.
    EXPECT_EQ(Describe(system.GetPrograms().GetAnimProgram()),
              (std::vector<std::string>{"FGetParticleParam 4,1", "FPush 1", "FAdd/2", "FPush 4", "FPush 1",
                                        "FAssign/3"}));
}

TEST_F(LuaParticleSystemTest, StartsEffectsFromTextAndFiles) {
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("SetNumParticles(10)"));
    EXPECT_EQ(system.GetCollection().GetCapacity(), 10);
    EXPECT_FALSE(system.Init("user:fx/missing.lua"));

    WriteScript("fx/broken.lua", "SetNumParticles(");
    // A script that cannot be parsed fails Init, as a missing file does. One that parses but
    // raises an error while running does not: Init answers true, the error is logged, and what ran
    // before it, here the capacity of 3, stays.
    EXPECT_FALSE(system.Init("user:fx/broken.lua"));
    WriteScript("fx/failing.lua", "SetNumParticles(3) error('on purpose')");
    EXPECT_TRUE(system.Init("user:fx/failing.lua"));
    EXPECT_EQ(system.GetCollection().GetCapacity(), 3);
    EXPECT_EQ(log.Count("on purpose"), 1u);

    // Modules are found beside the effect first.
    WriteScript("fx/sparks/shared", "sharedValue = 42");
    // require is given the bare name "shared", and the module was written under that name with no
    // extension, in the folder of the effect itself.
    WriteScript("fx/sparks/sparks.lua", "require('shared') SetNumParticles(sharedValue)");
    EXPECT_TRUE(system.Init("user:fx/sparks/sparks.lua"));
    EXPECT_EQ(system.GetCollection().GetCapacity(), 42);
    // No native code: the loader for it is gone.
    EXPECT_TRUE(system.Init("nativeLoader = package.loadlib"));
    EXPECT_TRUE(GlobalIsNil(system.GetLuaState(), "nativeLoader"));
}

// The twin must make the same draws in the same order as the scripts, so a draw added to a script
// before a comparison needs one here too.
TEST_F(LuaParticleSystemTest, RandomFunctionsFollowTheSharedGeneratorsArithmetic) {
    TLuaParticleSystem system;
    lua_State* L = system.GetLuaState();
    TMersenneTwister twin;
    twin.SeedByArray(kKey, 4);
    // The generator is MT19937 seeded by array: its first output for this key is the reference's.
    ASSERT_TRUE(system.Init("first = RandomFloat()"));
    const uint32_t draw = twin.Next();
    EXPECT_EQ(draw, 1067595299u);
    // The factor is close to 1 / 2^32, so this draw gives about 0.2486. The cast matters: the
    // script receives the value rounded to a float, and the comparison is exact.
    EXPECT_EQ(GlobalNumber(L, "first"), static_cast<float>(draw * 2.3283063671497593e-10));

    ASSERT_TRUE(system.Init("r = RandomRange(1, 6)"));
    // One RandomRange uses two outputs, the first giving the upper 27 bits and the second the
    // lower 26 of a 53-bit fraction in [0, 1). Scaled by the six possible values and truncated, a
    // fraction of 0.5 would give 1 + 3 = 4.
    const uint32_t a = twin.Next() >> 5, b = twin.Next() >> 6;
    const double real = (a * 67108864.0 + b) / 9007199254740992.0;
    EXPECT_EQ(GlobalNumber(L, "r"), 1 + std::trunc(real * 6));

    ASSERT_TRUE(system.Init(
        "seen = {} for i = 1, 600 do seen[RandomRange(1, 6)] = true end "
        "count = 0 for k in pairs(seen) do count = count + 1 end "
        "low, high = 7, 0 for k in pairs(seen) do low = math.min(low, k) high = math.max(high, k) end "
        "same = RandomRange(3, 3) + RandomRange(3.9, 3.2)"));
    EXPECT_EQ(GlobalNumber(L, "count"), 6);
    EXPECT_EQ(GlobalNumber(L, "low"), 1);
    EXPECT_EQ(GlobalNumber(L, "high"), 6);
    // Both calls answer 3: bounds are cut to whole numbers, so 3.9 and 3.2 both become 3 and their
    // reversed order has no effect.
    EXPECT_EQ(GlobalNumber(L, "same"), 6);
}

TEST_F(LuaParticleSystemTest, ParticleGeneratorsCarryTheirTime) {
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init(
        "local g = NewParticleGenerator() counts = '' "
        "for i = 1, 9 do counts = counts .. g(10, 12) end "
        "sameGlobal = ParticlesPerSecond == g "
        "local t = NewTimeout(0.02) timeouts = tostring(t(0.012)) .. tostring(t(0.012)) .. tostring(t(0))"));
    lua_State* L = system.GetLuaState();
    lua_getfield(L, LUA_GLOBALSINDEX, "counts");
    // Ten a second is one every 100 ms. Eight steps of 12 ms reach 96 ms and give nothing; the
    // ninth reaches 108 ms and gives one.
    EXPECT_STREQ(lua_tostring(L, -1), "000000001");
    lua_getfield(L, LUA_GLOBALSINDEX, "timeouts");
    // The second call brings the time to 0.024, past the 0.02 allowed, yet still answers false.
    // The timeout is seen by the call after the one that used it up, even when that call adds no
    // time.
    EXPECT_STREQ(lua_tostring(L, -1), "falsefalsetrue");
    lua_getfield(L, LUA_GLOBALSINDEX, "sameGlobal");
    EXPECT_TRUE(lua_toboolean(L, -1));
    lua_pop(L, 3);
}

TEST_F(LuaParticleSystemTest, SystemsHaveLuaStatesOfTheirOwn) {
    TLuaParticleSystem first, second;
    ASSERT_TRUE(first.Init("mine = 1"));
    EXPECT_TRUE(GlobalIsNil(second.GetLuaState(), "mine"));
    EXPECT_FALSE(GlobalIsNil(second.GetLuaState(), "SetUpGravity")) << "each runs the library";
    // A number of -1 marks a system whose Lua state is not shared.
    EXPECT_EQ(first.GetSystemNumber(), -1);
}

TEST_F(LuaParticleSystemTest, WithOneScriptSystemsShareAStateAndKeepTheirOwnUpdate) {
    // Has to come before the first system is built, so that both are made with one shared state.
    SetSetting("lpsonescript", "1");
    auto first = std::make_unique<TLuaParticleSystem>();
    // Keeps the library's ValueMT table under another name. Running the library again would make a
    // new table, and the second script's comparison would then be false.
    ASSERT_TRUE(first->Init(
        "firstValueMT = ValueMT SetNumParticles(4) "
        "function Update(s) firstStep = s CreateParticles(1) firstCount = GetParticleCount() end"));
    auto second = std::make_unique<TLuaParticleSystem>();
    lua_State* L = first->GetLuaState();
    ASSERT_EQ(second->GetLuaState(), L);
    EXPECT_EQ(second->GetSystemNumber(), first->GetSystemNumber() + 1);
    ASSERT_TRUE(second->Init("SetNumParticles(8) function Update(s) secondStep = s CreateParticles(2) end "
                             "libraryRanOnce = firstValueMT == ValueMT"));
    lua_getfield(L, LUA_GLOBALSINDEX, "libraryRanOnce");
    EXPECT_TRUE(lua_toboolean(L, -1)) << "the library is not run again";
    lua_pop(L, 1);

    first->Update(12);
    second->Update(12);
    // Each update reaches its own system's Update with the step as "%f" writes it.
    EXPECT_EQ(GlobalNumber(L, "firstStep"), 0.012);
    EXPECT_EQ(GlobalNumber(L, "secondStep"), 0.012);
    EXPECT_EQ(first->GetCollection().GetLiveCount(), 1);
    EXPECT_EQ(second->GetCollection().GetLiveCount(), 2);
    // In a shared state each system's Update is kept under a global name that ends in its system
    // number, so the second script's Update does not replace the first's.
    EXPECT_FALSE(GlobalIsNil(L, str::Printf("Update%d", second->GetSystemNumber()).CStr()));

    // The second goes: its update function with it; the first runs on.
    const int gone = second->GetSystemNumber();
    second.reset();
    EXPECT_TRUE(GlobalIsNil(L, str::Printf("Update%d", gone).CStr()));
    first->Update(12);
    EXPECT_EQ(first->GetCollection().GetLiveCount(), 2);
    EXPECT_EQ(GlobalNumber(L, "firstCount"), 2) << "the functions act on the system being updated";
}

TEST_F(LuaParticleSystemTest, FunctionsLeftBoundToASystemThatIsGoneDoNothing) {
    SetSetting("lpsonescript", "1");
    auto first = std::make_unique<TLuaParticleSystem>();
    {
        TLuaParticleSystem second; // the last set up: the functions are bound to it
    }
    // Nothing reaches the system that is gone.
    lua_State* L = first->GetLuaState();
    // The text is run directly in the state, not through first->Init, so the functions are still
    // bound to the system destroyed above. The calls raise no error, and Done() does not fall
    // through to the first system.
    ASSERT_EQ(luaL_dostring(L, "SetNumParticles(5) n = GetParticleCount() Done()"), 0);
    EXPECT_EQ(GlobalNumber(L, "n"), 0);
    EXPECT_FALSE(first->IsDone());
}

TEST_F(LuaParticleSystemTest, AnEffectRunsItsProgramsOnItsParticles) {
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("CreateParticles(5) "
                            "SetNumParticles(6) "
                            "pAge = Allocate(1) "
                            "pPosition:Init(Vec2(3, 4)) "
                            "pAge:Anim(pAge + fAge()) "
                            "Anim(fExpire(fGreaterEqual(pAge, 24))) "
                            "local rate = NewParticleGenerator() "
                            "function Update(s) CreateParticles(rate(100, s * 1000)) if GetParticleCount() > "
                            "4 then Done() end end"));
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 0) << "no records yet when CreateParticles ran";
    // pAge came after the records were laid out; laid out again, they hold it.
    ASSERT_TRUE(system.Init("SetNumParticles(6)"));
    for (int i = 0; i < 5; ++i)
        system.Update(10);
    // One particle per update, animated in the update that made it; gone at an age of 30 ms.
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 2);
    // Update n makes one particle, which is 10 ms old at once and goes in its third update, at 30
    // >= 24. After five updates those of the fourth and fifth remain, and the first live record is
    // the newer one, aged 10.
    const float* record = system.GetCollection().Record(system.GetCollection().FirstLive());
    EXPECT_EQ(record[0], 3.0f);
    // A particle's floats are not adjacent: float n of a record lies at n * kFloatStride. So this
    // is the y of pPosition, and pAge, at offset 10, is read the same way.
    EXPECT_EQ(record[TParticleCollection::kFloatStride], 4.0f);
    EXPECT_EQ(record[10 * TParticleCollection::kFloatStride], 10.0f);
    EXPECT_FALSE(system.IsDone());
    system.SetDone();
    EXPECT_TRUE(system.IsDone());
    ASSERT_TRUE(system.Init("x = 1"));
    EXPECT_FALSE(system.IsDone());
}

TEST_F(LuaParticleSystemTest, WithoutRecordsNothingIsCreatedOrDrawn) {
    // A renderer that counts its draws.
    class CountingRenderer : public TParticleRenderer {
    public:
        void Draw(const TVec3&, float, const TParticleCollection&) override { ++draws; }
        void SetTexture(const std::shared_ptr<TTexture>&) override {}
        void SetOption(const str&, const float*, int) override {}
        const float* GetDefaults() const override { return nullptr; }
        int GetDefaultCount() const override { return 0; }
        // The renderer's own text declares the members in place of the usual ten floats, which is
        // why the total checked at the end is 1.
        void GetInitText(str& text) const override { text = "pMine = Allocate(1)"; }
        int draws = 0;
    } counting;
    TLuaParticleSystem system(&counting);
    ASSERT_TRUE(system.Init("CreateParticles(3)"));
    system.Render(TVec3(0, 0, 0));
    EXPECT_EQ(counting.draws, 0);
    ASSERT_TRUE(system.Init("SetNumParticles(2) CreateParticles(3)"));
    // Three were asked for, but the capacity of 2 limits what is made.
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 2);
    system.Render(TVec3(0, 0, 0));
    EXPECT_EQ(counting.draws, 1);
    EXPECT_EQ(system.GetPrograms().GetFloatsPerParticle(), 1);
}

TEST_F(LuaParticleSystemTest, GameFunctionsReadLikeMembers) {
    class Locus : public TParticleFunction {
    public:
        int ResultSize(int, const uint8_t*) const override { return 2; }
        bool Evaluate(TParticleContext&, TParticleStack& stack) override {
            const float value[2] = {30, 40};
            return stack.Push(value, 2);
        }
    } locus;
    TLuaParticleSystem system;
    // The answer of -1 is also the offset scripts see: the value is computed by the function when
    // read and has no place in the record. The system keeps a pointer to it, so locus is declared
    // first and outlives the system.
    EXPECT_EQ(system.SetParticleMember("dLocus", &locus), -1);
    ASSERT_TRUE(system.Init("SetNumParticles(1) locusOffset, locusSize = GetParticleMemberParts(dLocus) "
                            "pPosition:Init(dLocus) pScale:Init(dLocus[2]) CreateParticles(1)"));
    EXPECT_EQ(GlobalNumber(system.GetLuaState(), "locusOffset"), -1);
    EXPECT_EQ(GlobalNumber(system.GetLuaState(), "locusSize"), 2);
    const float* record = system.GetCollection().Record(system.GetCollection().FirstLive());
    EXPECT_EQ(record[0], 30.0f);
    EXPECT_EQ(record[TParticleCollection::kFloatStride], 40.0f);
    // dLocus[2] picks the second float, counting from 1 as Lua does, so pScale at offset 4 gets
    // 40.
    EXPECT_EQ(record[4 * TParticleCollection::kFloatStride], 40.0f);
    EXPECT_EQ(locus.GetName(), str("dLocus"));
}

TEST_F(LuaParticleSystemTest, ParticleCountsAreHeldToWhatMemoryAllows) {
    TLuaParticleSystem system;
    ASSERT_TRUE(system.Init("SetNumParticles(-5)"));
    EXPECT_EQ(system.GetCollection().GetCapacity(), 0);
    ASSERT_TRUE(system.Init("SetNumParticles(1e12)"));
    // Only an upper bound is checked, as the capacity reached may be lower. The single log line
    // counted below also shows that the negative count was turned into 0 without a message.
    EXPECT_LE(system.GetCollection().GetCapacity(), TLuaParticleSystem::kMaxParticles);
    EXPECT_EQ(log.Count("SetNumParticles: "), 1u);
    // A count that is no number leaves later counts working.
    ASSERT_TRUE(system.Init("SetNumParticles(4) CreateParticles(0/0) CreateParticles(2)"));
    EXPECT_EQ(system.GetCollection().GetLiveCount(), 2);
}

} // namespace
