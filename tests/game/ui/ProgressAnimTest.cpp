// The progress animation: frames chosen from a progress value, a timed run through the frames on
// the entity's own steps, and the cases that would divide by zero.
#include "UiTestSupport.h"

#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/ui/KProgressAnim.h"

using namespace TS50;
using namespace TS50::test;

namespace {

// Writes animations of ten frames and of one, then drives KProgressAnim by progress values and by
// updates of fixed length, reading the frame its sprite shows. Each test calls WriteAssets first,
// because SetUp only lists the animations and their files do not exist until then. Time passes
// only through Update, so the expected frames follow from adding up the steps.
class ProgressAnimTest : public UiTest {
protected:
    void SetUp() override {
        TAnimatedTextureLink::BindDefault();
        // Must be set before UiTest::SetUp, which writes the list.
        extraAssets = "anims/clock.xml,animation\nanims/single.xml,animation\n";
        UiTest::SetUp();
    }
    void WriteAnimation(const std::string& name, int frames) {
        // The frames lie side by side, 4 pixels wide: ten make a 40 x 4 picture, with the last at
        // x = 36.
        WritePicture(name + ".png", 4 * frames, 4);
        std::string xml = "<sequence><img/><framelist>";
        for (int i = 0; i < frames; ++i)
            xml += "<frame x='" + std::to_string(4 * i) + "' y='0' w='4' h='4'/>";
        assets.Write(name + ".xml", xml + "</framelist></sequence>");
    }
    void WriteAssets() {
        WriteAnimation("anims/clock", 10);
        WriteAnimation("anims/single", 1);
        assets.Index();
        KGameLibrary::GetInstance()->Load("assets.csv", "");
    }
    static int Frame(KProgressAnim& progress) { return progress.GetSprite()->GetAnimation()->GetFrame(); }
};

TEST_F(ProgressAnimTest, ProgressPicksTheFrame) {
    WriteAssets();
    auto progress = std::make_shared<KProgressAnim>("anims/clock.xml", -1);
    progress->Refresh();
    EXPECT_FALSE(progress->GetInterpolator()) << "a negative time never starts a run";
    EXPECT_EQ(progress->GetEndFrame(), 9);
    // The value is held to 0..1, multiplied by the end frame 9 and cut to a whole number: 0.5
    // gives 4.5 and so 4, 0.99 gives 8.91 and so 8, 1.7 counts as 1 and gives 9.
    for (auto [p, frame] : {std::pair{0.5f, 4}, {1.7f, 9}, {-1.0f, 0}, {1.0f, 9}, {0.99f, 8}}) {
        progress->SetProgress(p);
        EXPECT_EQ(Frame(*progress), frame) << p;
    }
    progress->OnResume();
    EXPECT_FALSE(progress->GetInterpolator()) << "nor does resuming";
}

TEST_F(ProgressAnimTest, ATimedRunWalksTheFramesAndProgressJumpsWithinIt) {
    WriteAssets();
    auto progress = std::make_shared<KProgressAnim>("anims/clock.xml", 1000);
    progress->Refresh();
    ASSERT_TRUE(progress->GetInterpolator());
    EXPECT_EQ(progress->GetInterpolator()->GetDuration(), 900u) << "nine frame steps of 100 ms";
    EXPECT_EQ(progress->GetInterpolator()->GetPeriod(), 100u);
    std::vector<int> frames;
    // Sixty steps make 960 ms, past the 900 ms of the run, so the last frame must be reached.
    for (int step = 0; step < 60; ++step) {
        progress->Update(16);
        frames.push_back(Frame(*progress));
    }
    EXPECT_EQ(frames[5], 0) << "after 96 ms";
    EXPECT_EQ(frames[6], 1) << "after 112 ms";
    EXPECT_EQ(frames[12], 2) << "after 208 ms";
    EXPECT_EQ(frames.back(), 9);
    EXPECT_TRUE(std::is_sorted(frames.begin(), frames.end()));

    progress->Start();
    progress->Update(16);
    progress->SetProgress(0.5f);
    EXPECT_EQ(progress->GetInterpolator()->GetElapsed(), 555u) << "(4 + 1) * 1000 / 9";
    // With the update before the jump these make 7 x 16 = 112 ms, just past one period of 100 ms.
    for (int step = 0; step < 6; ++step)
        progress->Update(16);
    EXPECT_EQ(Frame(*progress), 6) << "the run goes on from there at its next period: 9 x 651 / 900";
}

TEST_F(ProgressAnimTest, OneFrameAndShortTimesDoNotDivideByZero) {
    WriteAssets();
    // One frame means an end frame of 0 and no frame steps to divide the time by.
    auto single = std::make_shared<KProgressAnim>("anims/single.xml", 1000);
    single->Refresh();
    single->SetProgress(0.7f);
    single->Update(2000);
    EXPECT_EQ(Frame(*single), 0);

    auto fast = std::make_shared<KProgressAnim>("anims/clock.xml", 5);
    fast->Refresh();
    ASSERT_TRUE(fast->GetInterpolator());
    // 5 ms over ten frames is 0 in whole milliseconds.
    EXPECT_EQ(fast->GetInterpolator()->GetPeriod(), 0u) << "a value at every update";
    fast->Update(16);
    EXPECT_EQ(Frame(*fast), 9) << "a run shorter than a step ends at once";

    // The name is not in the library. Nothing is compared; the calls only have to return.
    auto missing = std::make_shared<KProgressAnim>("nothing", 100);
    missing->Refresh();
    missing->SetProgress(0.5f);
    missing->Update(200);
}

} // namespace
