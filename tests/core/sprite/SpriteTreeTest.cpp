// The sprite tree without a renderer: textures that record what they are asked to draw.
#include "core/render/TNullTexture.h"
#include "core/sprite/TSprite.h"
#include "core/system/Settings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

using namespace TS50;

namespace {

// One Draw call: which texture was asked and the state it received, after the tree had combined
// it.
struct Drawn {
    std::string texture;
    TDrawState state;
};

// A texture of a fixed size that notes every draw in a shared log.
class RecordingTexture : public TNullTexture {
public:
    // The log is held by reference and must outlive the texture. The default 10 x 20 size is what
    // the expected bounds further down are worked out from.
    RecordingTexture(std::string name, std::vector<Drawn>& log, int width = 10, int height = 20)
        : name(std::move(name)), log(log), width(width), height(height) {}
    void Draw(const TDrawState& state) override { log.push_back({name, state}); }
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }

    std::string name;
    std::vector<Drawn>& log;
    int width, height;
};

class SpriteTreeTest : public ::testing::Test {
protected:
    std::shared_ptr<TSprite> Make(const std::string& name, int layer) {
        return TSprite::Create(layer, std::make_shared<RecordingTexture>(name, log));
    }
    // Gives the names in draw order and empties the log, so the next Draw is judged alone.
    std::string Order() {
        std::string order;
        for (const Drawn& d : log)
            order += (order.empty() ? "" : " ") + d.texture;
        log.clear();
        return order;
    }

    std::vector<Drawn> log;
    // Position, alpha, scale and flags, in that order; these values leave whatever they are
    // combined with unchanged.
    const TDrawState identity{TVec2(0, 0), 1.0f, 1.0f, 0};
};

} // namespace

TEST(DrawStateTest, ConcatCombinesChildAndParentByTheTreeRules) {
    TDrawState parent(TVec2(10, 0), 0.5f, 1.0f, TDrawState::kMirrorX | TDrawState::kUseSourceRect | 0x08);
    parent.color = TVec4(1, 0, 0, 1);
    parent.blendMode = kBlendInverseMultiply;
    TDrawState child(TVec2(0, 0), 0.5f, 2.0f, TDrawState::kMirrorX | TDrawState::kMirrorY);
    child.color = TVec4(0, 0, 1, 1);

    const TDrawState result = child.Concat(parent);
    // The child's scale applies first, then the parent's translation.
    const TVec2 p = TransformPoint(TVec2(1, 0), result.transform);
    // 1 * 2 + 10 = 12. Translating before scaling would give (1 + 10) * 2 = 22.
    EXPECT_FLOAT_EQ(p.x, 12.0f);
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(result.alpha, 0.25f);
    // Mirror bits toggle; the parent's other bits stay its own.
    EXPECT_EQ(result.flags, TDrawState::kMirrorY);
    // The child still has its default mode here. Under the same parent its own kBlendReplace gives
    // 5 below, so a mode set on the child does count.
    EXPECT_EQ(result.blendMode, 3);
    // The child's blue stays 1; multiplying the tints would make it 0, and taking the parent's
    // tint would set red to 1.
    EXPECT_FLOAT_EQ(result.color.z, 1.0f) << "the parent's tint does not reach the child";
    EXPECT_FLOAT_EQ(result.color.x, 0.0f);

    child.blendMode = kBlendReplace;
    EXPECT_EQ(child.Concat(parent).blendMode, 5);
}

// Children are added out of order on purpose. backA and backB share layer -1 and must keep the
// order in which they were added, and layer 0 already counts as in front of the parent.
TEST_F(SpriteTreeTest, ChildrenBelowLayerZeroDrawBehindTheParentInStableLayerOrder) {
    auto root = Make("root", 0);
    root->AddChild(Make("front2", 2));
    root->AddChild(Make("backA", -1));
    root->AddChild(Make("front0", 0));
    root->AddChild(Make("backB", -1));
    root->AddChild(Make("back5", -5));
    root->Draw(identity);
    EXPECT_EQ(Order(), "back5 backA backB root front0 front2");

    // Adding a child the sprite already holds changes nothing.
    auto backA = root->GetChildren()[1];
    // The sorted list is back5, backA, backB, front0, front2, so index 1 is backA. A second entry
    // would show up as a repeated name.
    root->AddChild(backA);
    root->Draw(identity);
    EXPECT_EQ(Order(), "back5 backA backB root front0 front2");

    // Unsorted adds append until the next sort.
    root->AddChild(Make("late", -9), true);
    root->Draw(identity);
    // Drawing follows the list as it stands: behind front2, the layer -9 sprite comes out last,
    // even in front of the parent, until SortChildren moves it.
    EXPECT_EQ(Order(), "back5 backA backB root front0 front2 late");
    root->SortChildren();
    root->Draw(identity);
    EXPECT_EQ(Order(), "late back5 backA backB root front0 front2");

    // Depth 0 is the sprite alone; a hidden child hides its subtree.
    root->Draw(identity, 0);
    EXPECT_EQ(Order(), "root");
    auto front0 = root->GetChildren()[4];
    // Index 4 is front0 now that late has moved to the head of the list. The grandchild itself
    // stays visible, so its absence below comes from its hidden parent.
    front0->AddChild(Make("grandchild", 0));
    front0->SetVisible(false);
    root->Draw(identity);
    EXPECT_EQ(Order(), "late back5 backA backB root front2");
}

TEST_F(SpriteTreeTest, ChildrenDrawUnderTheConcatenatedState) {
    auto root = Make("root", 0);
    root->GetDrawState() = TDrawState(TVec2(100, 50), 0.5f, 1.0f, TDrawState::kMirrorX);
    auto child = Make("child", 0);
    child->GetDrawState() = TDrawState(TVec2(5, 0), 0.5f, 1.0f, TDrawState::kMirrorX);
    root->AddChild(child);
    root->Draw(TDrawState(TVec2(1, 1), 1.0f, 1.0f, 0));
    ASSERT_EQ(log.size(), 2u);
    EXPECT_EQ(log[1].state.flags, 0) << "a flipped child under a flipped parent draws unflipped";
    EXPECT_FLOAT_EQ(log[1].state.alpha, 0.25f);
    // 1 + 100 + 5 = 106. The parent's mirror flag does not turn the child's offset round, which
    // would give 96.
    EXPECT_FLOAT_EQ(log[1].state.transform[2].x, 106.0f);
    EXPECT_FLOAT_EQ(log[1].state.transform[2].y, 51.0f);
}

TEST_F(SpriteTreeTest, BoundsUniteTheQuadsOfTheWholeTreeHiddenOnesIncluded) {
    TRect out;
    auto empty = TSprite::Create(0);
    // The starting box is inside out, left greater than right, so that uniting it with a first
    // quad yields that quad. Callers must expect this box from a tree that has no texture.
    EXPECT_EQ(empty->GetBounds(out, identity), TRect(10000000, 10000000, -10000000, -10000000));

    // A 10 x 20 texture centred on (100.5, 50.5): edges truncate toward zero.
    auto root = Make("root", 0);
    root->GetDrawState() = TDrawState(TVec2(100.5f, 50.5f), 1.0f, 1.0f, 0);
    // Left is 100.5 - 5 = 95.5, cut to 95, and bottom is 50.5 + 10 = 60.5, cut to 60.
    EXPECT_EQ(root->GetBounds(out, identity), TRect(95, 40, 105, 60));
    EXPECT_EQ(out, TRect(95, 40, 105, 60));

    auto child = Make("child", -1);
    child->GetDrawState() = TDrawState(TVec2(-200, 0), 1.0f, 1.0f, 0);
    child->SetVisible(false);
    root->AddChild(child);
    // The child's left edge is 100.5 - 200 - 5 = -104.5, which truncates to -104; rounding down
    // would give -105. Depth 0 in the next check leaves the child out again.
    EXPECT_EQ(root->GetBounds(out, identity), TRect(-104, 40, 105, 60));
    EXPECT_EQ(root->GetBounds(out, identity, 0), TRect(95, 40, 105, 60));

    // A child far out stays inside the integer range.
    child->GetDrawState() = TDrawState(TVec2(-1e30f, 0), 1.0f, 1.0f, 0);
    // Converting a float this large straight to int is undefined in C++, so the edge has to be
    // limited to the range first.
    EXPECT_EQ(root->GetBounds(out, identity).left, INT32_MIN);
}

TEST_F(SpriteTreeTest, RectangleHitTestTakesLeftAndTopEdgesButNotRightAndBottom) {
    auto root = Make("root", 0);
    root->GetDrawState() = TDrawState(TVec2(100, 50), 1.0f, 1.0f, 0); // bounds (95, 40, 105, 60)
    const struct {
        int x, y;
        bool hit;
    } cases[] = {{95, 40, true}, {104, 59, true}, {105, 50, false}, {100, 60, false}, {94, 50, false}};
    // (104, 59) is the last point inside; x = 105 and y = 60 lie on the excluded edges, so two
    // sprites side by side never both claim a point.
    for (const auto& c : cases)
        EXPECT_EQ(root->HitTest(c.x, c.y, identity, -1), c.hit) << c.x << ", " << c.y;
    // Unlike GetBounds, the hit test does respect visibility.
    root->SetVisible(false);
    EXPECT_FALSE(root->HitTest(100, 50, identity, -1));
}

TEST_F(SpriteTreeTest, ParentLinksFollowTheListsAndTheLiveCountIsPublished) {
    // The count covers the whole process, so the checks are made relative to the value at the
    // start.
    const int before = TSprite::GetLiveCount();
    {
        auto first = Make("first", 0);
        auto second = Make("second", 0);
        auto child = Make("child", 0);
        EXPECT_EQ(GetSetting("current_sprite_count"), str::FromInt(before + 3));

        first->AddChild(child);
        EXPECT_EQ(child->GetParent(), first.get());
        second->AddChild(child); // moves
        EXPECT_EQ(child->GetParent(), second.get());
        EXPECT_TRUE(first->GetChildren().empty());
        // The move took the child out of the first list, so there is nothing left to remove and
        // the call reports false.
        EXPECT_FALSE(first->RemoveChild(child));
        EXPECT_TRUE(second->RemoveChild(child));
        EXPECT_EQ(child->GetParent(), nullptr);

        {
            auto parent = Make("parent", 0);
            parent->AddChild(child);
        }
        EXPECT_EQ(child->GetParent(), nullptr) << "a destroyed parent lets its children go";

        // The list may hold the only reference.
        second->AddChild(Make("owned", 0));
        // The three sprites above plus "owned", whose only remaining reference is the one in the
        // list; RemoveAllChildren therefore destroys it.
        EXPECT_EQ(TSprite::GetLiveCount(), before + 4);
        second->RemoveAllChildren();
        EXPECT_EQ(TSprite::GetLiveCount(), before + 3);
    }
    EXPECT_EQ(TSprite::GetLiveCount(), before);
    // Destruction has to publish the setting too, not only creation.
    EXPECT_EQ(GetSetting("current_sprite_count"), str::FromInt(before));
}
