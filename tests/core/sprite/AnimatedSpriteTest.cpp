// Animated sprites: each shows its own frame of a shared animated texture, plays timelines on a
// clock as it draws, adopts the texture of a timeline switched to, and reports whether its tree
// still animates. Quads are seen through the test host; a frame i covers x = 16 i .. 16 i + 16.
#include "SpriteTestSupport.h"

#include "core/render/TSurfaceTexture.h"
#include "core/sprite/T2dAnimationInstance.h"
#include "core/sprite/TAnimatedSprite.h"

using namespace TS50;
using namespace TS50::testing;

namespace {

class AnimatedSpriteTest : public SpriteTest {
protected:
    void SetUp() override {
        SpriteTest::SetUp();
        host->in2d = true;
        texture =
            Animation("walk", "<timeline name='walk'><keyframe frame='2' time='100'/>"
                              "<keyframe frame='3' time='100'/><keyframe frame='4' time='100'/></timeline>"
                              "<timeline name='hold'><keyframe frame='6' time='pause'/></timeline>"
                              "<timeline name='away'><keyframe frame='2' time='100'/>"
                              "<keyframe switchtotimeline='user:anims/other.xml&lt;spin&gt;'/></timeline>");
        ASSERT_TRUE(texture);
    }

    std::shared_ptr<TAnimatedSprite> Sprite(int layer, int frame) {
        auto sprite = TAnimatedSprite::Create(layer);
        sprite->SetTexture(texture);
        sprite->SetFrame(frame);
        sprite->SetAnimationClock(clock);
        return sprite;
    }

    // The frames of the quads drawn since the last call, read from their source rectangles.
    std::vector<int> DrawnFrames() {
        std::vector<int> frames;
        for (const auto& quad : host->quads)
            frames.push_back(quad.state.sourceRect.left / 16);
        host->quads.clear();
        return frames;
    }

    const TDrawState identity{TVec2(0, 0), 1.0f, 1.0f, 0};
    std::shared_ptr<TAnimatedTexture> texture;
};

} // namespace

TEST_F(AnimatedSpriteTest, EachSpriteDrawsItsOwnFrameOfASharedTexture) {
    auto first = Sprite(0, 2);
    auto second = Sprite(0, 5);
    first->Draw(identity);
    second->Draw(identity);
    EXPECT_EQ(DrawnFrames(), (std::vector<int>{2, 5}));

    // A child behind its parent on the same texture does not change what the parent shows.
    auto parent = Sprite(0, 7);
    parent->AddChild(Sprite(-1, 1));
    parent->AddChild(Sprite(1, 3));
    parent->Draw(identity);
    EXPECT_EQ(DrawnFrames(), (std::vector<int>{1, 7, 3}));

    // Frame indexes: below -1 ignored, -1 shows nothing, past the frames kept but not selected.
    first->SetFrame(-2);
    EXPECT_EQ(first->GetFrame(), 2);
    first->SetFrame(-1);
    first->Draw(identity);
    EXPECT_TRUE(DrawnFrames().empty());
    second->Draw(identity); // selects 5
    first->SetFrame(10);
    EXPECT_EQ(first->GetFrame(), 10);
    first->Draw(identity);
    EXPECT_EQ(DrawnFrames(), (std::vector<int>{5, 5})) << "the texture keeps the frame selected before";
    EXPECT_EQ(first->GetFrameCount(), 10);

    // A plain texture: no animated texture, one frame.
    WritePng("plain.png", 4, 4, Picture(4, 4));
    first->SetTexture(TSurfaceTexture::CreateFromFile("user:plain.png", true));
    EXPECT_FALSE(first->GetAnimatedTexture());
    EXPECT_EQ(first->GetFrameCount(), 1);
    EXPECT_EQ(first->GetFrame(), 0);
}

TEST_F(AnimatedSpriteTest, TimelinesAdvanceOnlyWhenTheSpriteDraws) {
    auto sprite = Sprite(0, 0);
    sprite->PlayAnimation("walk");
    At(50);
    EXPECT_EQ(sprite->GetFrame(), 0) << "not drawn, not started";
    for (int t : {50, 150, 250, 350, 450}) {
        At(t);
        sprite->Draw(identity);
    }
    EXPECT_EQ(DrawnFrames(), (std::vector<int>{1, 2, 3, 3, 3}));
    EXPECT_FALSE(sprite->IsAnimating(0)) << "the timeline ended on its last frame";

    // A new start replaces the instance; a name the texture lacks stops it, keeping the frame.
    sprite->PlayAnimation("walk");
    sprite->Draw(identity);
    EXPECT_EQ(sprite->GetFrame(), 1);
    EXPECT_TRUE(sprite->IsAnimating(0));
    sprite->PlayAnimation("missing");
    EXPECT_FALSE(sprite->GetInstance());
    At(900);
    sprite->Draw(identity);
    EXPECT_EQ(DrawnFrames(), (std::vector<int>{1, 1}));

    // A paused instance still counts as animating.
    sprite->PlayAnimation("hold");
    sprite->Draw(identity);
    EXPECT_TRUE(sprite->GetInstance()->IsPaused());
    EXPECT_TRUE(sprite->IsAnimating(0));
}

TEST_F(AnimatedSpriteTest, AnimationInTheTreeIsFoundThroughAnimatedSpritesOnly) {
    auto root = Sprite(0, 0);
    auto plain = TSprite::Create(0);
    auto grandchild = Sprite(0, 0);
    plain->AddChild(grandchild);
    root->AddChild(plain);
    grandchild->PlayAnimation("walk");
    EXPECT_FALSE(root->IsAnimating(-1)) << "below a plain sprite";
    auto child = Sprite(0, 0);
    root->AddChild(child);
    child->PlayAnimation("walk");
    EXPECT_TRUE(root->IsAnimating(-1));
    EXPECT_FALSE(root->IsAnimating(0));
}

TEST_F(AnimatedSpriteTest, ASwitchToAnotherTexturesTimelineHandsThatTextureToTheSprite) {
    auto other = Animation("other", "<timeline name='spin'><keyframe frame='9' time='100'/>"
                                    "<keyframe frame='10' time='100'/></timeline>");
    auto sprite = Sprite(0, 0);
    sprite->PlayAnimation("away");
    sprite->Draw(identity);
    EXPECT_EQ(sprite->GetTexture(), texture);
    At(100);
    sprite->Draw(identity);
    EXPECT_EQ(sprite->GetTexture(), other);
    EXPECT_EQ(sprite->GetAnimatedTexture(), other);
    At(200);
    sprite->Draw(identity);
    // The draw that adopts the texture shows its frame 0; key frames then choose as usual.
    EXPECT_EQ(DrawnFrames(), (std::vector<int>{1, 0, 9}));
}

TEST_F(AnimatedSpriteTest, BoundsPivotOnTheFrameRegistrationPointAndClocksCarryOver) {
    auto sprite = Sprite(0, 3);
    sprite->GetDrawState() = TDrawState(TVec2(100, 100), 1.0f, 1.0f, 0);
    TRect bounds;
    // Frames are 16 x 32, registered at (8, 16).
    EXPECT_EQ(sprite->GetBounds(bounds, identity), TRect(92, 84, 108, 116));
    EXPECT_EQ(sprite->GetDrawState().flags & TDrawState::kOriginAtPivot, 0) << "the flag is only borrowed";

    // A new clock keeps the running instance's elapsed time.
    sprite->PlayAnimation("walk");
    At(50);
    sprite->Draw(identity);
    auto other = TClock::Create();
    other->Resume();
    sprite->SetAnimationClock(other);
    EXPECT_FLOAT_EQ(sprite->GetInstance()->GetElapsed(), 0.05f);
    EXPECT_EQ(sprite->GetInstance()->GetClock(), other);
}
