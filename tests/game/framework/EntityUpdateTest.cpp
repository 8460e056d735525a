// Updated entities: the state machine, the per-step protocol, timed messages and deferred
// removal.

#include "EntityTestSupport.h"

#include "game/framework/KGameState.h"
#include "game/framework/KMessages.h"

#include <climits>
#include <string>
#include <vector>

namespace TS50::test {
namespace {

using EntityUpdateTest = EntityTest;
using KGameStateTest = EntityTest;

TEST_F(KGameStateTest, TransitionsRunEntryCallbacksAndDirectSettingOnlyOnChange) {
    KGameState machine;
    std::vector<int> entered;
    machine.AddTransition(0, 2, 1);
    machine.AddTransition(1, 0, 1); // back into the same state
    machine.AddTransition(1, 1, 0);
    machine.AddTransition(0, 2, 3); // overwrites
    machine.SetStateCallback(3, [&] { entered.push_back(3); });
    machine.SetStateCallback(1, [&] { entered.push_back(1); });

    machine.HandleEvent(2);
    EXPECT_EQ(machine.GetCurrent(), 3);
    machine.HandleEvent(0); // no row for state 3
    machine.HandleEvent(-1);
    machine.HandleEvent(7);
    EXPECT_EQ(machine.GetCurrent(), 3);

    machine.SetState(1);
    machine.HandleEvent(0);
    EXPECT_EQ(machine.GetPrevious(), 1);
    machine.SetState(1); // no change: no callback
    EXPECT_EQ(machine.GetPrevious(), 1);
    machine.HandleEvent(1);
    EXPECT_EQ(machine.GetCurrent(), 0);
    EXPECT_EQ(entered, (std::vector<int>{3, 1, 1}));

    EXPECT_EQ(machine.FindEventIndex("go"), -1);
    EXPECT_EQ(machine.AddEventName("go"), 0);
    EXPECT_EQ(machine.AddEventName("stop"), 1);
    EXPECT_EQ(machine.AddEventName("go"), 0);
    EXPECT_EQ(machine.FindEventIndex("stop"), 1);
}

TEST_F(EntityUpdateTest, TheEntityMachineEntersPauseAndResumeThroughItsHooks) {
    auto entity = Make<Probe>("e", &log);
    KGameState& state = *entity->GetState();
    EXPECT_EQ(state.GetCurrent(), 0);
    EXPECT_TRUE(log.empty()); // built in state 0 without running the hook

    state.HandleEvent(1);
    state.HandleEvent(0); // state 1 has no way out by events
    EXPECT_EQ(state.GetCurrent(), 1);
    state.SetState(0);
    state.SetState(0);
    for (int event : {2, 0, 3, 0})
        state.HandleEvent(event);
    EXPECT_EQ(log, (TLog{"e:pause", "e:resume", "e:resume", "e:resume"}));
    EXPECT_EQ(state.GetCurrent(), 0);
}

// Fires a message, logging the entity clock at each firing, over `steps` steps of 16 ms.
std::vector<int> FiringClocks(int count, int delay, int steps) {
    auto entity = std::make_shared<KEntityUpdate>();
    std::vector<int> clocks;
    KEntityUpdate* e = entity.get();
    entity->AddMessage(
        count, "m", [&clocks, e] { clocks.push_back(e->GetClock()); }, delay);
    for (int i = 0; i < steps; ++i)
        entity->Update(16);
    return clocks;
}

TEST_F(EntityUpdateTest, MessagesFireInThePassWhoseClockPassesTheirDueTime) {
    struct Case {
        int count, delay, steps;
        std::vector<int> clocks;
    } cases[] = {
        {1, 0, 3, {16}},               // delay 0: the next pass
        {-1, 0, 3, {16, 32, 48}},      // and then every pass
        {-1, 1000, 130, {1008, 2016}}, // due 1000, again from the firing pass
        {1, 1000, 130, {1008}},        // a one-shot
        {2, 16, 10, {32, 64}},         // strictly beyond: clock 16 is not beyond 16
        {0, 0, 5, {}},                 // count 0 never fires
    };
    for (const Case& c : cases)
        EXPECT_EQ(FiringClocks(c.count, c.delay, c.steps), c.clocks) << c.count << " " << c.delay;
}

TEST_F(EntityUpdateTest, DelaysBeyondTheClocksRangeMeanNeverOrAtOnce) {
    // A delay from a data file may be anything: past the end of the clock's range it never comes,
    // before its start it is already due.
    KMessages messages;
    std::vector<std::string> fired;
    messages.Advance(1000);
    messages.Add(
        -1, "never", [&fired] { fired.push_back("never"); }, INT32_MAX);
    messages.Add(
        1, "now", [&fired] { fired.push_back("now"); }, INT32_MIN);
    for (int pass = 0; pass < 3; ++pass) {
        messages.Advance(16);
        messages.Update();
    }
    EXPECT_EQ(fired, (std::vector<std::string>{"now"}));
    EXPECT_EQ(messages.GetActive().front()->due, INT32_MAX);
}

TEST_F(EntityUpdateTest, FinishedMessagesAreDroppedOnTheFollowingPass) {
    auto entity = Make<KEntityUpdate>();
    entity->AddMessage(
        0, "", [] {}, 0);
    entity->AddMessage(
        1, "", [] {}, 0);
    entity->AddMessage(1, "", nullptr, 0);
    const auto& active = entity->GetMessages()->GetActive();
    EXPECT_EQ(active.size(), 3u);
    entity->Update(16); // drops the count-0 and the empty one; the one-shot fires
    EXPECT_EQ(active.size(), 1u);
    entity->Update(16); // its count reached 0: now it goes
    EXPECT_TRUE(active.empty());
}

TEST_F(EntityUpdateTest, CancellingTakesEffectFromTheNextPass) {
    auto entity = Make<KEntityUpdate>();
    TLog fired;
    entity->AddMessage(
        -1, "first",
        [&] {
            fired.push_back("first");
            entity->RemoveMessage("second");
            // Added during the pass: visited, but not due before the next one.
            entity->AddMessage(
                1, "third", [&] { fired.push_back("third"); }, 0);
        },
        0);
    entity->AddMessage(
        -1, "second", [&] { fired.push_back("second"); }, 0);
    entity->Update(16);
    EXPECT_EQ(fired, (TLog{"first", "second"}));
    fired.clear();
    entity->RemoveMessage("first");
    entity->GetMessages()->CancelAll(); // the same message cancelled twice goes once
    entity->Update(16);
    EXPECT_TRUE(fired.empty());
    EXPECT_TRUE(entity->GetMessages()->GetActive().empty());
}

// A parent that updates two children: one updated entity, one that only displays.
struct UpdateTree {
    explicit UpdateTree(TLog* log)
        : root(Make<Probe>("root", log)), child(Make<Probe>("child", log)), picture(Make<KEntityDisplay>()) {
        root->AddChild(picture, 0);
        root->AddChild(child, 1);
    }
    std::shared_ptr<Probe> root, child;
    std::shared_ptr<KEntityDisplay> picture;
};

TEST_F(EntityUpdateTest, StateThreeSkipsTheChildrenButNotTheEntitysOwnClockAndMessages) {
    UpdateTree tree(&log);
    int fired = 0;
    tree.root->AddMessage(
        -1, "", [&] { ++fired; }, 0);
    struct Skipper : Probe {
        using Probe::Probe;
        void OnUpdate(int32_t ms) override {
            Probe::OnUpdate(ms);
            GetState()->HandleEvent(3);
        }
    };
    auto skipper = Make<Skipper>("skipper", &log);
    auto grandchild = Make<Probe>("grandchild", &log);
    tree.root->AddChild(skipper, 2);
    skipper->AddChild(grandchild, 0);
    int skipperFired = 0;
    skipper->AddMessage(
        -1, "", [&] { ++skipperFired; }, 0);

    tree.root->Update(16);
    tree.root->Update(16);
    EXPECT_EQ(log, (TLog{"root:update", "child:update", "skipper:update", "root:update", "child:update"}));
    EXPECT_EQ(skipper->GetClock(), 16);
    EXPECT_EQ(skipperFired, 1);
    EXPECT_EQ(fired, 2);
}

TEST_F(EntityUpdateTest, APausedEntityKeepsItsClockAndItsMessagesWaitForTheResume) {
    auto entity = Make<KEntityUpdate>();
    std::vector<int> clocks;
    entity->Update(16);
    entity->AddMessage(
        1, "", [&] { clocks.push_back(entity->GetClock()); }, 40);
    entity->Update(16);
    entity->GetState()->HandleEvent(1);
    for (int i = 0; i < 100; ++i)
        entity->Update(16);
    EXPECT_EQ(entity->GetClock(), 32);
    EXPECT_TRUE(clocks.empty());
    entity->GetState()->SetState(0);
    for (int i = 0; i < 3; ++i)
        entity->Update(16);
    EXPECT_EQ(clocks, (std::vector<int>{64})); // due at 56, as if the pause had not been
}

TEST_F(EntityUpdateTest, ChildrenQueuedForRemovalGoAtTheEndOfTheStepInAnyState) {
    UpdateTree tree(&log);
    tree.root->RemoveChildLater(tree.child);
    tree.root->RemoveChildLater(tree.child);
    tree.root->GetState()->HandleEvent(1);
    tree.root->Update(16);
    EXPECT_EQ(tree.root->GetChildren()->size(), 1u);
    EXPECT_EQ(tree.child->GetParent(), nullptr);

    // A child may queue itself from its own update; the walk in progress is not disturbed.
    UpdateTree again(&log);
    struct Leaver : Probe {
        using Probe::Probe;
        void OnUpdate(int32_t ms) override {
            Probe::OnUpdate(ms);
            GetParent()->AsUpdate()->RemoveChildLater(GetSharedThis());
        }
    };
    auto leaver = Make<Leaver>("leaver", &log);
    again.root->AddChild(leaver, 0);
    leaver.reset();
    log.clear();
    again.root->Update(16);
    EXPECT_EQ(log, (TLog{"root:update", "leaver:update", "child:update"}));
    EXPECT_EQ(again.root->GetChildren()->size(), 2u);
}

} // namespace
} // namespace TS50::test
