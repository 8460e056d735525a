// Game sprites: drawn between their last two steps with their own and their parent's opacity,
// shaped by draw specifications, hit where they were last drawn; animated sprites on the game
// clock; text sprites with their layout box and rebuilding; outlines drawn into a texture.
#include "tests/game/assets/GameAssetTestSupport.h"

#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TAnimatedTextureLink.h"
#include "core/sprite/TSprite.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameLogic.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/TextCreation.h"

#include <cmath>

using namespace TS50;
using namespace TS50::test;

namespace {

// Checks how sprites turn their position, opacity and draw specification into the state they are
// drawn with, and how that state answers hits. A plain sprite's draw state is refreshed only by
// drawing, so these tests draw before they read a transform or ask for a hit, while a text sprite
// is hit in its box without being drawn. The later tests cover animations by name, the rebuilding
// of text and its registration with the building listener, which lasts as long as the sprite. The
// game logic instances are shared between tests and are cleared after each one.
class GameSpriteTest : public GameAssetTest {
protected:
    // The game logic instances go first, while the asset fixture beneath them is still up.
    void TearDown() override {
        KGameLogic::ClearInstances();
        GameAssetTest::TearDown();
    }
    // Reads the place from the third row of the drawn transform, which can differ from
    // GetPosition() between steps or before the next draw.
    static TVec2 Translation(KGameSprite& sprite) {
        const TVec3& row = sprite.GetDrawState().transform[2];
        return TVec2(row.x, row.y);
    }
    // The box is 101 by 41, odd on purpose of the hit test: with 50 and 20 on either side of the
    // middle, both edges can be checked exactly.
    static std::shared_ptr<KGameTextSprite> Text(const char* text, bool shadow = false) {
        return std::make_shared<KGameTextSprite>(text, "", 20, 0, shadow, 2, 0, 0, 101, 41, TVec4(1, 1, 1, 1),
                                                 TVec4(0, 0, 0, 1));
    }
};

// The jump is judged on each axis by itself. A step of 30 is still blended, even on both axes at
// once (100 to 130 and 100 to 70 give 115 and 85 at half way), though the diagonal is about 42
// long; a step of 31 on one axis is drawn at its end whatever the time.
TEST_F(GameSpriteTest, DrawsBetweenItsLastTwoStepsUnlessItJumped) {
    const struct {
        TVec2 from, to;
        float t;
        TVec2 drawn;
    } cases[] = {
        {{100, 100}, {110, 100}, 0.5f, {105, 100}},
        {{100, 100}, {131, 100}, 0.0f, {131, 100}},
        {{100, 100}, {100, 69}, 0.5f, {100, 69}},
        {{100, 100}, {130, 70}, 0.5f, {115, 85}},
    };
    for (const auto& c : cases) {
        KGameSprite sprite;
        sprite.SetPosition(c.from);
        // Makes c.from the start of the step; the position set after it is the end.
        sprite.SavePrevPosition();
        sprite.SetPosition(c.to);
        sprite.DrawSelf(c.t);
        EXPECT_EQ(Translation(sprite), c.drawn) << c.to.x << "," << c.to.y << " at " << c.t;
    }
}

// The grandparent's opacity of 0 would blank the sprite if it were passed down the whole tree.
// Only one level counts: 0.5 * 0.5 = 0.25.
TEST_F(GameSpriteTest, OpacityIsTheSpritesTimesItsParentSpritesOnly) {
    host->in2d = true;
    auto grandparent = std::make_shared<KGameSprite>();
    auto parent = std::make_shared<KGameSprite>();
    auto sprite = std::make_shared<KGameSprite>();
    // Only this sprite has a texture, so the two above it add no quad and the counts below are its
    // own.
    sprite->GetSprite()->SetTexture(TTexture::CreateEmpty(4, 4, true, TTextureKind::kPlain));
    grandparent->AddChild(parent, 0);
    parent->AddChild(sprite, 0);
    grandparent->SetAlpha(0.0f);
    parent->SetAlpha(0.5f);
    sprite->SetAlpha(0.5f);
    grandparent->Draw(1.0f);
    ASSERT_EQ(host->quads.size(), 1u);
    EXPECT_FLOAT_EQ(host->quads[0].state.alpha, 0.25f);

    // A parent that is no sprite has no opacity to give, so the sprite's own 0.5 is left. The
    // recorded quads add up over both draws, which is why this one is at index 1.
    auto plain = std::make_shared<KEntityDisplay>();
    plain->AddChild(sprite, 0);
    plain->Draw(1.0f);
    ASSERT_EQ(host->quads.size(), 2u);
    EXPECT_FLOAT_EQ(host->quads[1].state.alpha, 0.5f);
}

// A specification without an absolute tag counts as absolute: it sets the position and leaves out
// the horizontal flip. With absolute 0 it is the other way round, the flip is taken and the
// position is kept.
TEST_F(GameSpriteTest, DrawSpecificationsShapeTheSprite) {
    assets.Write(
        "drawspecification.xml",
        "<version>"
        "<specification id='turned'><rotation>90</rotation><scalex>2</scalex><absolute>0</absolute>"
        "</specification>"
        "<specification id='sheared'><shearfactorx>0.5</shearfactorx><absolute>0</absolute></specification>"
        "<specification id='pinned'><regpointX>5</regpointX><regpointY>6</regpointY>"
        "<position_x>1</position_x></specification>"
        "<specification id='relflip'><absolute>0</absolute><horizontalflip>1</horizontalflip>"
        "<position_x>10</position_x></specification>"
        "<specification id='absflip'><horizontalflip>1</horizontalflip><position_x>10</position_x>"
        "<position_y>20</position_y></specification>"
        "<specification id='faded'><alpha>0.3</alpha><tintR>0.1</tintR><tintG>0.2</tintG>"
        "<tintB>0.3</tintB><tintA>0.4</tintA><absolute>0</absolute></specification>"
        "</version>");
    assets.Index();
    KDataDrawSpecification::GetInstance()->LoadFile("drawspecification.xml", true);

    KGameSprite turned;
    turned.GetDrawState().flags = TDrawState::kMirrorY;
    turned.ApplyDrawSpec("turned");
    const TMat3& m = turned.GetDrawState().transform;
    // The rotation comes before the scale: turning by 90 degrees gives the rows (0, 1) and (-1,
    // 0), and doubling x then makes the second (-2, 0). Scaling first would give (0, 2) and (-1,
    // 0) instead.
    EXPECT_NEAR(m[0].x, 0.0f, 1e-6f);
    EXPECT_NEAR(m[0].y, 1.0f, 1e-6f);
    EXPECT_NEAR(m[1].x, -2.0f, 1e-6f);
    EXPECT_NEAR(m[1].y, 0.0f, 1e-6f);
    EXPECT_EQ(turned.GetDrawState().flags, TDrawState::kMirrorY) << "no registration point: flags kept";
    EXPECT_TRUE(turned.HasDrawSpec());
    EXPECT_STREQ(turned.GetName().CStr(), "turned");

    KGameSprite sheared;
    sheared.ApplyDrawSpec("sheared");
    // The x shear sits in the second row, so x grows by half of y while y is untouched.
    EXPECT_FLOAT_EQ(sheared.GetDrawState().transform[1].x, 0.5f);
    EXPECT_FLOAT_EQ(sheared.GetDrawState().transform[0].y, 0.0f);

    KGameSprite pinned;
    pinned.SetFlipped(true);
    pinned.ApplyDrawSpec("pinned");
    // A registration point replaces the draw flags as a whole, but the sprite's own flipped
    // setting outlives it.
    EXPECT_EQ(pinned.GetDrawState().flags, TDrawState::kOriginAtPivot) << "the mirror is cleared";
    EXPECT_TRUE(pinned.IsFlipped());
    EXPECT_EQ(pinned.GetDrawState().origin, TVec2(5, 6));

    KGameSprite relative;
    relative.SetPosition(TVec2(3, 4));
    relative.ApplyDrawSpec("relflip");
    EXPECT_TRUE(relative.GetDrawState().flags & TDrawState::kMirrorX);
    EXPECT_EQ(relative.GetPosition(), TVec2(3, 4));
    KGameSprite absolute;
    absolute.ApplyDrawSpec("absflip");
    EXPECT_FALSE(absolute.GetDrawState().flags & TDrawState::kMirrorX);
    EXPECT_EQ(absolute.GetPosition(), TVec2(10, 20));

    KGameSprite faded;
    faded.SetAlpha(0.8f);
    faded.ApplyDrawSpec("faded");
    // The specification writes its opacity into the draw state only; the next draw overwrites it
    // with the 0.8 kept by the sprite.
    EXPECT_FLOAT_EQ(faded.GetDrawState().alpha, 0.3f);
    faded.DrawSelf(1.0f);
    EXPECT_FLOAT_EQ(faded.GetDrawState().alpha, 0.8f) << "drawing takes the sprite's own opacity";
    EXPECT_FLOAT_EQ(faded.GetDrawState().color.z, 0.3f) << "the tint stays";

    KGameSprite unnamed, unknown;
    unnamed.ApplyOwnDrawSpec();
    EXPECT_FALSE(unnamed.HasDrawSpec());
    unknown.SetPosition(TVec2(7, 7));
    unknown.ApplyDrawSpec("nothing");
    // A name that is not in the file still counts as having a specification, but changes no
    // position.
    EXPECT_TRUE(unknown.HasDrawSpec());
    EXPECT_EQ(unknown.GetPosition(), TVec2(7, 7));
}

// The 20 by 10 picture is centred on (100, 50), so it covers x from 90 up to but not including
// 110, and y from 45. The left and top edges belong to it.
TEST_F(GameSpriteTest, ASpriteIsHitWhereItWasLastDrawn) {
    auto sprite = std::make_shared<KGameSprite>();
    sprite->GetSprite()->SetTexture(TTexture::CreateEmpty(20, 10, true, TTextureKind::kPlain));
    sprite->SetPosition(TVec2(100, 50));
    sprite->SavePrevPosition();
    sprite->DrawSelf(1.0f);
    EXPECT_TRUE(sprite->HitTest(100, 50, -1));
    EXPECT_TRUE(sprite->HitTest(90, 45, -1));
    EXPECT_FALSE(sprite->HitTest(110, 50, -1)) << "the right edge lies outside";
    sprite->SetPosition(TVec2(300, 300));
    EXPECT_TRUE(sprite->HitTest(100, 50, -1)) << "not drawn at the new place yet";
    // Without a sprite there is nothing to hit, and drawing must cope with the null.
    sprite->SetSprite(nullptr);
    EXPECT_FALSE(sprite->HitTest(100, 50, -1));
    sprite->DrawSelf(1.0f); // draws nothing
}

TEST_F(GameSpriteTest, AnimatedSpritesRunOnTheGameClock) {
    TAnimatedTextureLink::BindDefault();
    // Two frames of 16 by 8 side by side fill the 32 by 8 picture.
    WritePicture("anims/walk.png", 32, 8);
    assets.Write("anims/walk.xml", "<sequence><img name='walk.png'/><framelist>"
                                   "<frame x='0' y='0' w='16' h='8'/><frame x='16' y='0' w='16' h='8'/>"
                                   "</framelist><timeline name='walk'><keyframe frame='1' time='100'/>"
                                   "<keyframe frame='2' time='100'/></timeline></sequence>");
    assets.Index();
    auto sprite = std::make_shared<KGameAnimatedSprite>();
    ASSERT_TRUE(sprite->GetAnimation());
    sprite->GetAnimation()->SetTexture(TAnimatedTexture::Get("anims/walk.xml", true));
    sprite->PlayAnimation("walk");
    EXPECT_TRUE(sprite->IsAnimating(0));
    EXPECT_STREQ(sprite->GetAnimationName().CStr(), "walk");
    ASSERT_TRUE(sprite->GetAnimation()->GetInstance());
    sprite->StopAnimation();
    EXPECT_FALSE(sprite->IsAnimating(0));

    // A plain sprite in place of the animated one leaves GetAnimation() null, so playing can only
    // keep the name and nothing ever runs.
    sprite->SetSprite(TSprite::Create(0));
    sprite->PlayAnimation("run");
    EXPECT_STREQ(sprite->GetAnimationName().CStr(), "run") << "only recorded";
    EXPECT_FALSE(sprite->IsAnimating(-1));
    EXPECT_FALSE(sprite->GetAnimation());
}

TEST_F(GameSpriteTest, TextSpritesAreHitInTheirBoxAndLaidOutOnlyForNewText) {
    auto text = Text("hello", true);
    text->SetPosition(TVec2(200, 100));
    // Around (200, 100) the box runs from 150 to 250 and from 80 to 120, with both ends inside,
    // unlike the right edge of a plain sprite. No draw is needed before the test.
    for (auto [x, y, hit] : {std::tuple{150, 80, true},
                             {250, 120, true},
                             {251, 120, false},
                             {200, 121, false},
                             {149, 100, false}})
        EXPECT_EQ(text->HitTest(x, y, 255), hit) << x << "," << y;

    // Kept only to compare identity; nothing may read through them once the text has changed.
    const TTextGraphic* graphic = text->GetGraphic();
    const TTextGraphic* shadow = text->GetShadowGraphic();
    ASSERT_TRUE(graphic && shadow);
    text->SetText("hello");
    EXPECT_EQ(text->GetGraphic(), graphic);
    text->SetText("world");
    EXPECT_NE(text->GetGraphic(), graphic);
    EXPECT_NE(text->GetShadowGraphic(), shadow);
    EXPECT_STREQ(text->GetText().CStr(), "world");
    EXPECT_FALSE(Text("plain")->GetShadowGraphic());
}

TEST_F(GameSpriteTest, CreatedTextSpritesStayRegisteredUntilTheyGo) {
    KResourceBuildingListener* listener = KResourceBuildingListener::GetInstance();
    auto text =
        CreateTextSpriteFull("a", "", 20, 0, false, 1, 0, 0, 10, 10, TVec4(1, 1, 1, 1), TVec4(1, 1, 1, 1));
    EXPECT_TRUE(text->IsRegistered());
    EXPECT_TRUE(listener->IsRegistered(text.get()));
    // Registering twice must not list the sprite twice.
    text->Register();
    EXPECT_EQ(listener->GetBuildings().size(), 1u);
    // The address is taken before the reset so that it can be looked up afterwards; it is never
    // read through. The listener must not share ownership, or the sprite would outlive the reset
    // and stay listed.
    KResourceBuilding* building = text.get();
    text.reset();
    EXPECT_FALSE(listener->IsRegistered(building));

    auto parent = std::make_shared<KEntityDisplay>();
    auto child = std::make_shared<KEntityDisplay>();
    // A key the table lacks is shown as the text itself.
    auto label = CreateTextSprite("key.not.in.table", "", 20, 0, false, 1, 0, 0, 10, 10, TVec4(1, 1, 1, 1),
                                  TVec4(1, 1, 1, 1));
    EXPECT_STREQ(label->GetText().CStr(), "key.not.in.table");
    label->SetName("label");
    child->AddChild(label, 0);
    parent->AddChild(child, 0);
    // The label hangs two levels below the parent, so the search by name has to go deeper than the
    // direct children.
    SetChildText("label", "changed", parent);
    EXPECT_STREQ(label->GetText().CStr(), "changed");
    child->SetName("box");
    SetChildText("box", "ignored", parent); // not a text sprite
    SetChildText("missing", "ignored", parent);
}

} // namespace
