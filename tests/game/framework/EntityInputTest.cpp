// Input dispatch: who sees an event first, who may see it at all, and the hover entity.

#include "EntityTestSupport.h"

#include "core/system/TKeyCode.h"
#include "game/framework/KGameState.h"

#include <algorithm>

namespace TS50::test {
namespace {

using EntityInputTest = EntityTest;

// root with children low (layer 1), early and late (both layer 2, late added last); every
// probe takes nothing unless told.
struct InputTree {
    explicit InputTree(TLog* log)
        : root(Make<Probe>("root", log)), low(Make<Probe>("low", log)), early(Make<Probe>("early", log)),
          late(Make<Probe>("late", log)), lowChild(Make<Probe>("lowChild", log)) {
        root->AddChild(low, 1);
        root->AddChild(early, 2);
        root->AddChild(late, 2);
        low->AddChild(lowChild, 0);
        root->AddChild(Make<KEntityUpdate>(), 3); // not an input entity: skipped
    }
    std::shared_ptr<Probe> root, low, early, late, lowChild;
};

TEST_F(EntityInputTest, EventsGoTopLayerFirstAndStopAtTheFirstTaker) {
    InputTree tree(&log);
    EXPECT_FALSE(tree.root->DispatchMouseDown(1, 1));
    EXPECT_EQ(log, (TLog{"root:down", "late:down", "early:down", "low:down", "lowChild:down"}));

    log.clear();
    tree.early->takes = {"down"};
    tree.low->takes = {"down"};
    EXPECT_TRUE(tree.root->DispatchMouseDown(1, 1));
    EXPECT_EQ(log, (TLog{"root:down", "late:down", "early:down"}));

    // A parent that takes the event hides it from its children.
    log.clear();
    tree.root->takes = {"keydown65"};
    EXPECT_TRUE(tree.root->DispatchKeyDown('A'));
    EXPECT_EQ(log, (TLog{"root:keydown65"}));
}

TEST_F(EntityInputTest, RunStatesGateEachKindOfDispatchPerEntity) {
    using Dispatch = bool (KEntityInput::*)(int, int);
    struct Case {
        const char* what;
        Dispatch dispatch;
        std::vector<int> passing; // the root states that let the event into the tree
    };
    const Case cases[] = {
        {"down", &KEntityInput::DispatchMouseDown, {0, 4}},
        {"up", &KEntityInput::DispatchMouseUp, {0}},
        {"move", &KEntityInput::DispatchMouseMove, {0}},
        {"rightdown", &KEntityInput::DispatchRightDown, {0, 1, 2, 3, 4}},
        {"rightup", &KEntityInput::DispatchRightUp, {0, 1, 2, 3, 4}},
    };
    for (const Case& c : cases) {
        for (int state = 0; state <= 4; ++state) {
            TLog seen;
            auto root = Make<Probe>("root", &seen);
            auto child = Make<Probe>("child", &seen);
            root->AddChild(child, 0);
            root->GetState()->SetState(state);
            seen.clear();
            ((*root).*c.dispatch)(5, 5);
            const bool passes = std::find(c.passing.begin(), c.passing.end(), state) != c.passing.end();
            const std::string own = std::string("root:") + c.what, deeper = std::string("child:") + c.what;
            EXPECT_EQ(seen, (passes ? TLog{own, deeper} : TLog{})) << c.what << " in state " << state;
        }
    }
    // Keys pass in every state.
    auto paused = Make<Probe>("paused", &log);
    paused->GetState()->SetState(1);
    log.clear();
    paused->DispatchKeyDown(kKeyUp);
    paused->DispatchKeyUp(kKeyUp);
    EXPECT_EQ(log, (TLog{"paused:keydown-128", "paused:keyup-128"}));
}

TEST_F(EntityInputTest, AChildThatOnlyTakesPressesLetsTheReleaseGoElsewhere) {
    InputTree tree(&log);
    tree.late->GetState()->HandleEvent(2); // state 4
    tree.late->takes = {"down", "up"};
    tree.early->takes = {"up"};
    EXPECT_TRUE(tree.root->DispatchMouseDown(0, 0));
    EXPECT_TRUE(tree.root->DispatchMouseUp(0, 0));
    EXPECT_EQ(log, (TLog{"root:down", "late:down", "root:up", "early:up"}));
}

TEST_F(EntityInputTest, AMoveMarksTheTakerAsHoveredAndTellsThePreviousOneItMovedOn) {
    InputTree tree(&log);
    tree.late->takes = {"move"};
    tree.root->DispatchMouseMove(3, 3);
    EXPECT_TRUE(tree.late->IsHovered());
    EXPECT_FALSE(tree.root->IsHovered());

    tree.late->takes.clear();
    tree.lowChild->takes = {"move"};
    log.clear();
    tree.root->DispatchMouseMove(4, 4);
    EXPECT_EQ(log, (TLog{"root:move", "late:move", "early:move", "low:move", "lowChild:move", "late:out"}));
    EXPECT_TRUE(tree.lowChild->IsHovered());
    EXPECT_TRUE(tree.late->IsHovered()); // its own flag stays until a leave clears it

    // A leave clears the first flag found, top layer first, one per call.
    EXPECT_TRUE(tree.root->DispatchMouseLeave());
    EXPECT_FALSE(tree.late->IsHovered());
    EXPECT_TRUE(tree.lowChild->IsHovered());
    EXPECT_TRUE(tree.root->DispatchMouseLeave());
    EXPECT_FALSE(tree.lowChild->IsHovered());
    EXPECT_FALSE(tree.root->DispatchMouseLeave());
}

// A hidden entity's children are not drawn: the mouse's presses, releases and moves pass them by
// (the hidden entity itself still sees them, as before), while a leave and keys still reach them.
TEST_F(EntityInputTest, AHiddenEntitysChildrenTakeNoPointerEventsButLeavesAndKeys) {
    InputTree tree(&log);
    tree.lowChild->takes = {"down", "up", "move", "rightdown", "rightup", "keydown65"};
    tree.low->SetVisible(false);
    EXPECT_FALSE(tree.root->DispatchMouseDown(1, 1));
    EXPECT_FALSE(tree.root->DispatchMouseUp(1, 1));
    EXPECT_FALSE(tree.root->DispatchMouseMove(1, 1));
    EXPECT_FALSE(tree.root->DispatchRightDown(1, 1));
    EXPECT_FALSE(tree.root->DispatchRightUp(1, 1));
    EXPECT_EQ(std::count_if(log.begin(), log.end(),
                            [](const std::string& line) { return line.rfind("lowChild", 0) == 0; }),
              0);
    EXPECT_EQ(std::count(log.begin(), log.end(), "low:down"), 1);
    EXPECT_TRUE(tree.root->DispatchKeyDown('A'));

    tree.low->SetVisible(true);
    EXPECT_TRUE(tree.root->DispatchMouseDown(1, 1));
    EXPECT_EQ(log.back(), "lowChild:down");
}

TEST_F(EntityInputTest, TheHoverEntityIsHeldWeakly) {
    auto input = KGameInput::GetInstance();
    auto first = Make<Probe>("first", &log);
    auto second = Make<Probe>("second", &log);
    input->SetHoverEntity(first);
    input->SetHoverEntity(nullptr); // keeps the remembered entity, and tells it again
    input->SetHoverEntity(first);
    input->SetHoverEntity(second);
    EXPECT_EQ(log, (TLog{"first:out", "first:out"}));
    second.reset();
    log.clear();
    input->SetHoverEntity(first);
    EXPECT_TRUE(log.empty());
}

} // namespace
} // namespace TS50::test
