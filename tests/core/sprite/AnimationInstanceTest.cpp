// The timeline walker on a clock moved by hand: the frame shown at given times, carried time, the
// 200 ms cap, pauses, rewinding, clocks, key-frame commands and Lua key frames in a real LuaJIT
// state, and the walks that would never end.
#include "SpriteTestSupport.h"

#include "core/sprite/T2dAnimationInstance.h"

#include <algorithm>
#include <fstream>
#include <iterator>

using namespace TS50;
using namespace TS50::testing;

namespace {

constexpr int F = T2dKeyFrame::kFrame;
constexpr int J = T2dKeyFrame::kJump;
constexpr int S = T2dKeyFrame::kSwitch;
constexpr int L = T2dKeyFrame::kLua;
constexpr int T = T2dKeyFrame::kTimeOnly;
constexpr int C = T2dKeyFrame::kComment;
constexpr int kNone = T2dKeyFrame::kTimeDefault;

struct Step {
    int time;
    int frame;
    bool playing = true;
};

class AnimationInstanceTest : public SpriteTest {
protected:
    // Updates the instance at each step's time (and, with a tick, every tick milliseconds on the way,
    // as drawing would) and checks what it shows.
    void Walk(T2dAnimationInstance& instance, const std::vector<Step>& steps, int tick = 0) {
        for (const Step& step : steps) {
            for (int t = m_last + tick; tick > 0 && t < step.time; t += tick) {
                At(t);
                instance.Update();
            }
            m_last = step.time;
            At(step.time);
            instance.Update();
            EXPECT_EQ(instance.GetFrame(), step.frame) << "at " << step.time;
            EXPECT_EQ(instance.IsPlaying(), step.playing) << "at " << step.time;
        }
    }

    int m_last = 0;
};

} // namespace

TEST_F(AnimationInstanceTest, FramesShowForTheirTimesWithCarryAndCap) {
    const auto three = {Key(F, 100, 10), Key(F, 100, 11), Key(F, 100, 12)};
    const auto looping = {Key(F, 100, 10), Key(F, 100, 11), Key(F, 100, 12), Key(J, kNone, 0, "0")};
    const struct {
        const char* what;
        std::shared_ptr<TKeyFramedAnimation> timeline;
        std::vector<Step> steps;
    } cases[] = {
        {"three frames, then the end",
         Timeline(0, three),
         {{0, 10}, {99, 10}, {100, 11}, {199, 11}, {200, 12}, {299, 12}, {300, 12, false}, {900, 12, false}}},
        {"a final jump loops", Timeline(0, looping), {{0, 10}, {100, 11}, {200, 12}, {300, 10}, {400, 11}}},
        {"time left over carries", Timeline(0, looping), {{0, 10}, {130, 11}, {199, 11}, {200, 12}}},
        {"a stalled frame catches up 200 ms",
         Timeline(0, looping),
         {{0, 10}, {1000, 12}, {1099, 12}, {1100, 10}}},
        {"no time: the frame time",
         Timeline(80, {Key(F, kNone, 10), Key(F, kNone, 11), Key(J, kNone, 0, "0")}),
         {{0, 10}, {79, 10}, {80, 11}, {160, 10}}},
        {"a frame whose time is 0 never gives way",
         Timeline(0, {Key(F, kNone, 10), Key(F, 100, 11)}),
         {{0, 10}, {500, 10}, {5000, 10}}},
        {"comments pass at once, time-only frames keep the frame",
         Timeline(0, {Key(F, 100, 10), Key(C, 500, 0, "note"), Key(T, 50), Key(F, 100, 11)}),
         {{0, 10}, {100, 10}, {149, 10}, {150, 11}, {250, 11, false}}},
        {"a jump by name",
         Timeline(0, {Key(F, 100, 10), Key(F, 100, 11, "", "two"), Key(F, 100, 12), Key(J, kNone, 0, "two")}),
         {{0, 10}, {100, 11}, {200, 12}, {300, 11}, {400, 12}, {500, 11}}},
        {"an illegal jump target goes to key frame 0",
         Timeline(0, {Key(F, 100, 10), Key(F, 100, 11), Key(J, kNone, 0, "7")}),
         {{0, 10}, {100, 11}, {200, 10}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        At(0);
        Walk(*T2dAnimationInstance::Create(c.timeline, clock), c.steps);
    }
    EXPECT_NE(
        LogText().find("Animation failure: Timeline main has a jumpto command that references an illegal "
                       "keyframe 7"),
        std::string::npos);
}

TEST_F(AnimationInstanceTest, PausesHoldTheWalkAndResumingMovesOn) {
    // A pause key frame holds its frame until the owner resumes; then the next key frame starts.
    auto instance =
        T2dAnimationInstance::Create(Timeline(0, {Key(F, 100, 10), Key(F, -1, 11), Key(F, 100, 12)}), clock);
    Walk(*instance, {{0, 10}, {100, 11}, {5000, 11}});
    EXPECT_TRUE(instance->IsPaused());
    instance->SetPaused(false);
    EXPECT_EQ(instance->GetFrame(), 12) << "at once";
    Walk(*instance, {{5050, 12}, {5100, 12}, {5102, 12, false}});

    // The owner's pause stops the time; the key frame gets its whole time after the resume.
    At(0);
    instance = T2dAnimationInstance::Create(Timeline(0, {Key(F, 100, 10), Key(F, 100, 11)}), clock);
    Walk(*instance, {{0, 10}, {60, 10}});
    instance->SetPaused(true);
    Walk(*instance, {{900, 10}});
    instance->SetPaused(false);
    Walk(*instance, {{939, 10}, {940, 11}});

    // A clock that stands still stops the walk as well.
    clock->Pause();
    Walk(*instance, {{5000, 11}});
    clock->Resume();
    Walk(*instance, {{5099, 11}, {5100, 11, false}});
}

TEST_F(AnimationInstanceTest, SetTimeAndANewClockRewindToKeyFrameZero) {
    auto instance =
        T2dAnimationInstance::Create(Timeline(0, {Key(F, 100, 10), Key(F, 100, 11), Key(F, 100, 12)}), clock);
    Walk(*instance, {{0, 10}, {150, 11}, {250, 12}, {300, 12, false}});
    instance->SetTime(0.0f);
    EXPECT_TRUE(instance->IsPlaying());
    // Key frame 0 counts as used up: the next update moves on from it.
    Walk(*instance, {{310, 11}, {399, 11}, {400, 12}});
    EXPECT_EQ(LogText().find("rewinding"), std::string::npos);

    // A new clock keeps the elapsed time, which rewinds (and says so).
    auto other = TClock::Create();
    other->Resume();
    instance->SetClock(other);
    EXPECT_FLOAT_EQ(instance->GetElapsed(), 0.1f);
    EXPECT_NE(LogText().find("Tumbleset doesn't support arbitrary time offsets within a keyframed animation; "
                             "rewinding."),
              std::string::npos);
    Walk(*instance, {{420, 11}});
}

TEST_F(AnimationInstanceTest, LuaKeyFramesDelayJumpShowFramesAndCallSubTimelines) {
    auto texture = Animation("lua", "<timeline name='main'>"
                                    "<keyframe frame='1' time='100'/>"
                                    "<keyframe lua='thisAnim.delay = 500; GotoFrame(\"late\")'/>"
                                    "<keyframe frame='2' time='100'/>"
                                    "<keyframe frame='3' time='100' name='late'/>"
                                    "<keyframe lua='thisAnim.textureframe = 5; thisAnim.delay = 50'/>"
                                    "<keyframe lua='Gosub(\"sub\")'/>"
                                    "<keyframe frame='7' time='100'/>"
                                    "</timeline>"
                                    "<timeline name='sub'>"
                                    "<keyframe frame='9' time='100'/>"
                                    "<keyframe lua='Returnsub()'/>"
                                    "</timeline>"
                                    "<timeline name='bad'>"
                                    "<keyframe lua='Returnsub()'/>"
                                    "<keyframe frame='4' time='100'/>"
                                    "</timeline>");
    ASSERT_TRUE(texture);
    auto instance = T2dAnimationInstance::Create(texture->FindAnimation("main"), clock);
    const std::string entry = "gAnimData['" + std::string(instance->GetIdentity().CStr()) + "']";
    Walk(*instance, {{0, 0}, {100, 0}, {599, 0}, {600, 2}, {700, 5}, {749, 5}}, 10);
    EXPECT_EQ(lua->Eval(entry + ".defaultframetime"), "-2");
    EXPECT_FALSE(instance->TakePendingTexture());
    Walk(*instance, {{750, 8}, {849, 8}}, 10);
    EXPECT_EQ(lua->Eval("#" + entry + ".stack"), "1");
    EXPECT_EQ(lua->Eval(entry + ".stack[1].a"), "user:anims/lua.xml<main>");
    Walk(*instance, {{850, 6}, {949, 6}}, 10);
    EXPECT_EQ(lua->Eval("#" + entry + ".stack"), "0");
    // The return named the texture, which the sprite adopts (here: the same one).
    EXPECT_EQ(instance->TakePendingTexture(), texture);
    EXPECT_FALSE(instance->TakePendingTexture());
    EXPECT_TRUE(lua->messages.empty());

    // The entry goes with the instance.
    instance.reset();
    EXPECT_EQ(lua->Eval(entry), "nil");

    // Returnsub with nothing to return to reports it and the timeline goes on.
    At(0);
    m_last = 0;
    instance = T2dAnimationInstance::Create(texture->FindAnimation("bad"), clock);
    Walk(*instance, {{0, 3}, {100, 3, false}});
    ASSERT_EQ(lua->messages.size(), 1u);
    EXPECT_EQ(lua->messages[0], "Error! Animation stack empty, but Returnsub() was called!");
}

// An animation file is loaded once for each load whatever the spelling of its name: the asset manager
// finds a texture again by every spelling of the same load (letter case, options that change nothing,
// the options that do in any order or words), and a switch finds the load again, also a load that
// failed and that no asset manager keeps.
TEST_F(AnimationInstanceTest, EverySpellingOfAnAnimationFileFindsItsOneLoad) {
    auto other = Animation("other", "<timeline name='spin'><keyframe frame='9' time='100'/></timeline>");
    ASSERT_TRUE(other);
    EXPECT_EQ(TAnimatedTexture::Get("user:anims/other.xml?1"), other);
    EXPECT_EQ(TAnimatedTexture::Get("USER:Anims/Other?2,,x"), other);
    auto kept = TAnimatedTexture::Get("user:anims/other.xml?keepsurface");
    EXPECT_NE(kept, other) << "an option that changes the load is another load";
    EXPECT_EQ(TAnimatedTexture::Get("user:anims/other?1keepsurface2,x"), kept);
    const struct {
        const char* name;
        const char* normalised;
    } names[] = {
        {"User:Anims/Other?2,keepsurface,x,keepsurface", "user:anims/other.xml?keepsurface"},
        {"walk?mipmap,alpha", "walk.xml?alpha,mipmap"},
        {"Walk.XML?1alpha,9,mipmap", "walk.xml?alpha,mipmap"},
        {"walk?alpha,noalpha", "walk.xml?noalpha"},
        {"walk?simple", "walk.xml?slow"},
        {"walk?3,image=red.png,9", "walk.xml?image=red.png"},
        // The sheet reads "alpha" in the picture's name too.
        {"walk?image=alphabet.png,mask=m.png", "walk.xml?alpha,image=alphabet.png,mask=m.png"},
        {"walk?", "walk.xml"},
    };
    for (const auto& n : names)
        EXPECT_EQ(NormaliseAnimationName(n.name), str(n.normalised)) << n.name;

    // A file whose sheet is missing, whose timelines switch into each other by other spellings, one
    // of them with an option that changes the load: two loads, each made once.
    manager.reset();
    std::ofstream(folder.Path() / "user" / "anims" / "bare.xml", std::ios::binary)
        << "<sequence><img name='missing.png'/><framelist><frame x='0' y='0' w='1' h='1'/></framelist>"
           "<timeline name='t'><keyframe frame='1' time='100'/>"
           "<keyframe switchtotimeline='user:anims/BARE.xml?2&lt;u&gt;'/></timeline>"
           "<timeline name='u'><keyframe frame='1' time='100'/>"
           "<keyframe switchtotimeline='User:anims/bare?3,alpha&lt;t&gt;'/></timeline></sequence>";
    At(0);
    auto instance = T2dAnimationInstance::Create(
        Timeline(0, {Key(F, 100, 1), Key(S, kNone, 0, "user:anims/bare.xml?1<t>"), Key(F, 100, 2),
                     Key(S, kNone, 0, "user:anims/Bare.XML?4<u>")}),
        clock);
    std::vector<std::shared_ptr<TAnimatedTexture>> adopted;
    for (int t = 0; t <= 1000; t += 50) {
        At(t);
        instance->Update();
        if (auto texture = instance->TakePendingTexture()) adopted.push_back(texture);
    }
    ASSERT_GE(adopted.size(), 6u);
    EXPECT_EQ(adopted.front()->GetLoadState(), kLoadFailed);
    std::vector<std::shared_ptr<TAnimatedTexture>> loads;
    for (const auto& texture : adopted)
        if (std::find(loads.begin(), loads.end(), texture) == loads.end()) loads.push_back(texture);
    ASSERT_EQ(loads.size(), 2u);
    EXPECT_EQ(loads[0]->GetNormalisedName(), str("user:anims/bare.xml"));
    EXPECT_EQ(loads[1]->GetNormalisedName(), str("user:anims/bare.xml?alpha"));
}

// A switch to the same file with other options that change the load plays that load's own texture
// (here over another sheet), made once however often the timelines switch back and forth.
TEST_F(AnimationInstanceTest, ASwitchToOtherLoadOptionsPlaysTheirOwnTexture) {
    WritePng("anims/red.png", 160, 32, Picture(160, 32));
    auto walk =
        Animation("walk", "<timeline name='go'><keyframe frame='1' time='100'/>"
                          "<keyframe switchtotimeline='user:anims/walk.xml?image=red.png&lt;red&gt;'/>"
                          "</timeline>"
                          "<timeline name='red'><keyframe frame='2' time='100'/>"
                          "<keyframe switchtotimeline='User:Anims/Walk?7&lt;go&gt;'/></timeline>");
    ASSERT_TRUE(walk);
    At(0);
    auto instance = T2dAnimationInstance::Create(walk->FindAnimation("go"), clock);
    std::vector<std::shared_ptr<TAnimatedTexture>> adopted;
    for (int t = 0; t <= 1000; t += 50) {
        At(t);
        instance->Update();
        if (auto texture = instance->TakePendingTexture()) adopted.push_back(texture);
    }
    ASSERT_GE(adopted.size(), 4u);
    const std::shared_ptr<TAnimatedTexture> red = adopted[0];
    ASSERT_NE(red, walk);
    red->GetData();
    ASSERT_TRUE(red->GetSheet());
    EXPECT_NE(red->GetSheet()->GetSourceName().Find("red.png"), -1)
        << red->GetSheet()->GetSourceName().CStr();
    EXPECT_EQ(walk->GetSheet()->GetSourceName().Find("red.png"), -1);
    for (size_t i = 1; i < adopted.size(); ++i)
        EXPECT_EQ(adopted[i], i % 2 ? walk : red) << "switch " << i;
    EXPECT_EQ(TAnimatedTexture::Get("user:anims/walk?image=red.png"), red);

    // Each load reads the whole file: a file whose switches name it with ever other options is
    // loaded at most four ways, the further switches refused with one log line.
    std::string timelines;
    for (int i = 0; i < 12; ++i)
        timelines += "<timeline name='t" + std::to_string(i) + "'><keyframe frame='1' time='10'/>" +
                     "<keyframe switchtotimeline='user:anims/many.xml?image=r" + std::to_string(i) +
                     ".png&lt;t" + std::to_string(i + 1) + "&gt;'/></timeline>";
    auto many = Animation("many", timelines);
    ASSERT_TRUE(many);
    At(0);
    instance = T2dAnimationInstance::Create(many->FindAnimation("t0"), clock);
    std::vector<std::shared_ptr<TAnimatedTexture>> loads{many};
    for (int t = 0; t <= 500; t += 5) {
        At(t);
        instance->Update();
        if (auto texture = instance->TakePendingTexture();
            texture && std::find(loads.begin(), loads.end(), texture) == loads.end())
            loads.push_back(texture);
    }
    EXPECT_EQ(loads.size(), size_t(TAnimatedTexture::kMaxSwitchLoadsOfAFile));
    EXPECT_EQ(traceLog.Count("Animation switch to user:anims/many.xml?image=r3.png refused: its file has 4 "
                             "loads with other options already"),
              1u)
        << LogText();
}

TEST_F(AnimationInstanceTest, WalksThatWouldNeverEndAreCutWithALogLine) {
    const struct {
        const char* what;
        std::shared_ptr<TKeyFramedAnimation> timeline;
        std::vector<Step> steps;
        const char* log;
    } cases[] = {
        {"a switch to nothing as the last key frame ends the timeline",
         Timeline(0, {Key(F, 100, 10), Key(S, kNone, 0, "nowhere")}),
         {{0, 10}, {100, 10, false}},
         "Animation switch-to command has invalid target animation nowhere"},
        {"a switch to nothing moves on",
         Timeline(0, {Key(F, 100, 10), Key(S, kNone, 0, "nowhere<x>"), Key(F, 100, 11)}),
         {{0, 10}, {100, 11}, {200, 11, false}},
         "invalid target animation nowhere<x>"},
        {"a jump to itself",
         Timeline(0, {Key(F, 100, 10), Key(J, kNone, 0, "1")}, "spin"),
         {{0, 10}, {100, 10, false}, {500, 10, false}},
         "Animation failure: Timeline spin ran 1000 key frames without holding time; it is stopped"},
        {"Lua that jumps to itself",
         Timeline(0, {Key(L, kNone, 0, "GotoFrame(0)")}, "lua"),
         {{0, 0, false}},
         "Timeline lua ran 1000 key frames"},
        // A failed command that the walk runs into again and again is logged once.
        {"an illegal jump that loops",
         Timeline(0, {Key(J, kNone, 0, "7")}, "bad"),
         {{0, 0, false}},
         "Timeline bad has a jumpto command that references an illegal keyframe 7"},
        {"a switch to nothing that loops",
         Timeline(0, {Key(S, kNone, 0, "nowhere<y>"), Key(J, kNone, 0, "0")}),
         {{0, 0, false}},
         "invalid target animation nowhere<y>"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        At(0);
        const size_t before = traceLog.Count(c.log);
        auto instance = T2dAnimationInstance::Create(c.timeline, clock);
        Walk(*instance, c.steps);
        EXPECT_EQ(traceLog.Count(c.log), before + 1) << LogText();
    }
}
