// The display tree: layer order, re-filing, hiding, searching by name, parents and positions.

#include "EntityTestSupport.h"

namespace TS50::test {
namespace {

using EntityDisplayTest = EntityTest;

TEST_F(EntityDisplayTest, DrawsByAscendingLayerAndInsertionOrderParentFirst) {
    auto root = Make<Probe>("root", &log);
    auto a = Make<Probe>("a", &log), b = Make<Probe>("b", &log), c = Make<Probe>("c", &log);
    auto d = Make<Probe>("d", &log);
    root->AddChild(a, 5);
    root->AddChild(b, 5);
    root->AddChild(c, 5);
    root->AddChild(d, 2);
    root->Draw(0.5f);
    EXPECT_EQ(log, (TLog{"root:draw", "d:draw", "a:draw", "b:draw", "c:draw"}));

    // Re-filing at the same layer puts the child last among its equals.
    log.clear();
    root->SetChildLayer(a, 5);
    root->Draw(0.5f);
    EXPECT_EQ(log, (TLog{"root:draw", "d:draw", "b:draw", "c:draw", "a:draw"}));
}

TEST_F(EntityDisplayTest, AChildHasOneEntryAtItsLatestLayer) {
    auto root = Make<KEntityDisplay>();
    auto child = Make<Probe>("child", &log);
    root->AddChild(child, 3);
    root->AddChild(child, 7);
    ASSERT_EQ(root->GetChildren()->size(), 1u);
    EXPECT_EQ(root->GetChildren()->begin()->first, 7);
    EXPECT_EQ(child->GetLayer(), 7);
    EXPECT_EQ(child->GetParent(), root);

    // A child that is not filed here is left alone.
    auto stranger = Make<KEntityDisplay>();
    root->SetChildLayer(stranger, 1);
    root->RemoveChild(stranger);
    EXPECT_EQ(root->GetChildren()->size(), 1u);
    EXPECT_EQ(stranger->GetLayer(), 0);
}

TEST_F(EntityDisplayTest, AHiddenNodeHidesItsSubtreeButKeepsTheChildrensFlags) {
    auto root = Make<Probe>("root", &log);
    auto hidden = Make<Probe>("hidden", &log);
    auto inner = Make<Probe>("inner", &log);
    root->AddChild(hidden, 0);
    hidden->AddChild(inner, 0);
    hidden->SetVisible(false);
    root->Draw(0);
    EXPECT_EQ(log, (TLog{"root:draw"}));
    EXPECT_TRUE(inner->IsVisible());
}

TEST_F(EntityDisplayTest, FindChildCountsDepthFromTheStartingNode) {
    auto root = Make<KEntityDisplay>();
    root->SetName("x");
    auto low = Make<KEntityDisplay>(), high = Make<KEntityDisplay>();
    auto lowChild = Make<KEntityDisplay>();
    high->SetName("y");
    lowChild->SetName("y");
    root->AddChild(high, 9);
    root->AddChild(low, 1);
    low->AddChild(lowChild, 0);

    EXPECT_EQ(root->FindChild("x", 0), nullptr);
    EXPECT_EQ(root->FindChild("x", 1), root);
    EXPECT_EQ(root->FindChild("y", 1), nullptr);
    EXPECT_EQ(root->FindChild("y", 2), high);      // the grandchild is out of reach
    EXPECT_EQ(root->FindChild("y", -1), lowChild); // depth first, lower layers first
    EXPECT_EQ(root->FindChild("z", -1), nullptr);
}

TEST_F(EntityDisplayTest, AddingToAnotherParentTakesTheChildOutOfTheFirst) {
    auto first = Make<Probe>("first", &log);
    auto second = Make<Probe>("second", &log);
    auto child = Make<Probe>("child", &log);
    first->AddChild(child, 1);
    second->AddChild(child, 4);
    EXPECT_TRUE(first->GetChildren()->empty());
    EXPECT_EQ(child->GetParent(), second);
    EXPECT_EQ(child->GetLayer(), 4);

    // The old parent no longer holds it: removing it there leaves the new link alone.
    first->RemoveChild(child);
    EXPECT_EQ(child->GetParent(), second);
    first->Draw(0);
    second->Draw(0);
    EXPECT_EQ(log, (TLog{"first:draw", "second:draw", "child:draw"}));

    second->RemoveChild(child);
    EXPECT_EQ(child->GetParent(), nullptr);
    EXPECT_TRUE(second->GetChildren()->empty());
}

TEST_F(EntityDisplayTest, AChildIsFiledOnceHoweverItComesBack) {
    // Removed and added again, moved away and back, or added again after its parent's owner
    // emptied the map: each time the child has exactly one entry, last among its layer.
    auto root = Make<Probe>("root", &log);
    auto other = Make<Probe>("other", &log);
    auto a = Make<Probe>("a", &log), b = Make<Probe>("b", &log);
    root->AddChild(a, 1);
    root->AddChild(b, 1);
    root->RemoveChild(a);
    root->AddChild(a, 1);
    other->AddChild(b, 1);
    root->AddChild(b, 1);
    root->Draw(0);
    EXPECT_EQ(log, (TLog{"root:draw", "a:draw", "b:draw"}));

    root->GetChildren()->clear();
    root->AddChild(b, 1);
    root->AddChild(a, 1);
    root->AddChild(b, 1);
    log.clear();
    root->Draw(0);
    EXPECT_EQ(log, (TLog{"root:draw", "a:draw", "b:draw"}));
    root->RemoveChild(a);
    root->RemoveChild(b);
    EXPECT_TRUE(root->GetChildren()->empty());
}

TEST_F(EntityDisplayTest, WorldPositionsAddUpTheParents) {
    auto root = Make<KEntityDisplay>();
    auto parent = Make<KEntityDisplay>();
    auto child = Make<KEntityDisplay>();
    root->SetPosition(30, 5);
    parent->SetPosition(TVec2(10, 5));
    root->AddChild(parent, 0);
    parent->AddChild(child, 0);
    child->SetWorldPosition(TVec2(100, 100));
    EXPECT_EQ(child->GetPosition(), TVec2(60, 90));
    EXPECT_EQ(child->GetWorldPosition(), TVec2(100, 100));

    root->SetWorldPosition(TVec2(100, 100));
    EXPECT_EQ(root->GetPosition(), TVec2(100, 100));

    // A parent that has gone no longer counts.
    auto orphan = Make<KEntityDisplay>();
    orphan->SetPosition(TVec2(7, 8));
    {
        auto temporary = Make<KEntityDisplay>();
        temporary->SetPosition(TVec2(50, 50));
        temporary->AddChild(orphan, 0);
        EXPECT_EQ(orphan->GetWorldPosition(), TVec2(57, 58));
    }
    EXPECT_EQ(orphan->GetWorldPosition(), TVec2(7, 8));
}

// Every way of placing a node reaches the one overridable SetPosition.
TEST_F(EntityDisplayTest, PositionChangesGoThroughTheOverridableSetter) {
    struct Counting : KEntityDisplay {
        using KEntityDisplay::SetPosition;
        void SetPosition(const TVec2& p) override {
            ++calls;
            KEntityDisplay::SetPosition(p);
        }
        int calls = 0;
    };
    auto node = Make<Counting>();
    node->SetPosition(1, 2);
    node->MoveTo(TVec2(3, 4));
    node->SetWorldPosition(TVec2(5, 6));
    EXPECT_EQ(node->calls, 3);
    EXPECT_EQ(node->GetPosition(), TVec2(5, 6));
}

TEST_F(EntityDisplayTest, ADrawSpecificationIdRenamesTheNode) {
    auto node = Make<KEntityDisplay>();
    node->SetPosition(TVec2(4, 4));
    node->ApplyDrawSpec("counter");
    EXPECT_EQ(node->GetName(), str("counter"));
    EXPECT_TRUE(node->HasDrawSpec());
    EXPECT_EQ(node->GetPosition(), TVec2(4, 4));

    auto unnamed = Make<KEntityDisplay>();
    unnamed->ApplyOwnDrawSpec();
    EXPECT_TRUE(unnamed->HasDrawSpec());
    EXPECT_TRUE(unnamed->GetName().IsEmpty());
}

// Children that change the tree while it is drawn (removing themselves and a sibling, adding a
// node) neither break the walk nor die under it.
TEST_F(EntityDisplayTest, WalksSurviveChildrenChangingTheTree) {
    auto root = Make<Probe>("root", &log);
    auto a = Make<Probe>("a", &log), b = Make<Probe>("b", &log);
    root->AddChild(a, 0);
    root->AddChild(b, 0);
    struct Remover : KEntityDisplay {
        std::weak_ptr<KEntityDisplay> parent, sibling;
        void DrawSelf(float) override {
            auto p = parent.lock();
            p->RemoveChild(GetSharedThis());
            p->RemoveChild(sibling.lock());
            p->AddChild(std::make_shared<KEntityDisplay>(), 0);
        }
    };
    auto remover = Make<Remover>();
    remover->parent = root;
    remover->sibling = b;
    root->AddChild(remover, 0);
    root->AddChild(Make<Probe>("late", &log), 0);
    remover.reset();
    b.reset();
    root->Draw(0);
    // The walk goes over the children as they were when it began.
    EXPECT_EQ(log, (TLog{"root:draw", "a:draw", "b:draw", "late:draw"}));
    EXPECT_EQ(root->GetChildren()->size(), 3u); // a, late and the added node
}

} // namespace
} // namespace TS50::test
