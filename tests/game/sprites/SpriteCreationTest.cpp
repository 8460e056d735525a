// Sprites made from the library's names: images, frames of sprite sheets (with the fallbacks from
// "sheet/frame" to the whole sheet), numbered frames and animations.
#include "tests/game/assets/GameAssetTestSupport.h"

#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "core/sprite/TSprite.h"
#include "game/framework/KGameLogic.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

using namespace TS50;
using namespace TS50::test;

namespace {

// ui/hud is a sheet with the frames star and moon; "ui/hud/moon" is a sheet of its own (frame sun).
class SpriteCreationTest : public GameAssetTest {
protected:
    void SetUp() override {
        GameAssetTest::SetUp();
        TAnimatedTextureLink::BindDefault();
        WritePicture("ui/button.png", 8, 8);
        WritePicture("ui/hud.map.png", 64, 32);
        assets.Write("ui/hud.map.xml", "<sequence><img/><framelist>"
                                       "<frame name='star.png' regx='1' regy='2' x='0' y='0' w='16' h='16'/>"
                                       "<frame name='moon.png' x='16' y='0' w='16' h='16'/>"
                                       "</framelist></sequence>");
        WritePicture("ui/hud/moon.map.png", 8, 8);
        assets.Write("ui/hud/moon.map.xml",
                     "<sequence><img/><framelist>"
                     "<frame name='sun.png' x='0' y='0' w='8' h='8'/></framelist></sequence>");
        WritePicture("fx/star.png", 32, 8);
        assets.Write("fx/star.xml", "<sequence><img/><framelist><frame x='0' y='0' w='16' h='8'/>"
                                    "<frame x='16' y='0' w='16' h='8'/></framelist></sequence>");
        assets.Write("assets.csv",
                     "ui/button,image\nui/hud.map,map\nui/hud/moon.map,map\nfx/star.xml,animation\n");
        assets.Index();
        KGameLibrary::GetInstance()->Load("assets.csv", "");
    }
    void TearDown() override {
        KGameLogic::ClearInstances();
        GameAssetTest::TearDown();
    }
    static std::shared_ptr<TTexture> Texture(const std::shared_ptr<KGameSprite>& sprite) {
        return sprite->GetSprite()->GetTexture();
    }
};

TEST_F(SpriteCreationTest, ImagesAndBlankSprites) {
    auto blank = CreateSprite("");
    ASSERT_TRUE(blank);
    EXPECT_TRUE(blank->IsVisible());
    EXPECT_FALSE(Texture(blank));
    auto button = CreateSprite("ui/button");
    ASSERT_TRUE(button && Texture(button));
    EXPECT_EQ(Texture(button)->GetWidth(), 8);
    EXPECT_EQ(button->GetPosition(), TVec2(0, 0));
    EXPECT_FALSE(CreateSprite("nothing/at/all"));
}

TEST_F(SpriteCreationTest, SheetFramesAndTheirFallbacks) {
    // A frame of the sheet named before the last "/".
    auto star = CreateSprite("ui/hud/star");
    ASSERT_TRUE(star);
    EXPECT_EQ(star->GetPosition(), TVec2(-512, -384));
    EXPECT_EQ(star->GetDrawState().sourceRect, TRect(0, 0, 16, 16));
    EXPECT_EQ(star->GetDrawState().origin, TVec2(1, 2));
    EXPECT_EQ(Texture(star)->GetWidth(), 64);

    // ui/hud has a frame "moon" too: the first sheet wins.
    EXPECT_EQ(CreateSprite("ui/hud/moon")->GetDrawState().sourceRect, TRect(16, 0, 32, 16));

    // No frame "comet" in ui/hud: the whole sheet as a group of its frames.
    auto layout = CreateSprite("ui/hud/comet");
    ASSERT_TRUE(layout);
    EXPECT_FALSE(Texture(layout));
    ASSERT_EQ(layout->GetChildren()->size(), 2u);
    auto second = std::dynamic_pointer_cast<KGameSprite>(std::next(layout->GetChildren()->begin())->second);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->GetDrawState().sourceRect, TRect(16, 0, 32, 16));
    EXPECT_EQ(second->GetPosition(), TVec2(0, 0));

    // The head of "ui/hud/moon/sun" is the sheet ui/hud/moon: its frame sun.
    EXPECT_EQ(Texture(CreateSprite("ui/hud/moon/sun"))->GetWidth(), 8);
    // Neither "x" nor "x/y" is a sheet.
    EXPECT_FALSE(CreateSpriteFromSheet("x/y"));
    EXPECT_FALSE(CreateSpriteFromMapLayout("x"));
}

TEST_F(SpriteCreationTest, NumberedFramesCountFromOne) {
    EXPECT_EQ(CreateSpriteFromMap("ui/hud", 1)->GetDrawState().sourceRect, TRect(0, 0, 16, 16));
    EXPECT_EQ(CreateSpriteFromMap("ui/hud", 2)->GetDrawState().sourceRect, TRect(16, 0, 32, 16));
    for (int outside : {0, 3}) {
        auto sprite = CreateSpriteFromMap("ui/hud", outside);
        ASSERT_TRUE(sprite);
        EXPECT_EQ(sprite->GetDrawState().flags, 0) << outside;
        EXPECT_TRUE(Texture(sprite)) << outside;
    }
    EXPECT_FALSE(CreateSpriteFromMap("nothing", 1));
}

TEST_F(SpriteCreationTest, AnimatedSpritesGetTheLibrarysAnimation) {
    auto animated = CreateAnimatedSprite("fx/star.xml");
    ASSERT_TRUE(animated && animated->GetAnimation());
    EXPECT_EQ(animated->GetAnimation()->GetFrameCount(), 2);
    EXPECT_FALSE(animated->IsAnimating(0)) << "not started";
    auto blank = CreateAnimatedSprite("");
    ASSERT_TRUE(blank && blank->GetAnimation());
    EXPECT_FALSE(blank->GetAnimation()->GetAnimatedTexture());
    EXPECT_FALSE(CreateAnimatedSprite("ui/button")->GetAnimation()->GetAnimatedTexture())
        << "an image is no animation";
}

} // namespace
