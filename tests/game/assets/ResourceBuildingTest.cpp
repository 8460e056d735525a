// The resource-building listener: a set of objects that can rebuild, and a task that marks it
// pending on every pass of the list it runs in.
#include "game/assets/KResourceBuilding.h"
#include "game/assets/KResourceBuildingListener.h"
#include "game/assets/KResourceBuildingListenerTask.h"

#include "core/system/TTaskList.h"

#include <gtest/gtest.h>

using namespace TS50;

namespace {

// Does nothing when asked to rebuild, since these tests only look at registration.
class Building : public KResourceBuilding {
public:
    void RebuildResources() override {}
};

class ResourceBuildingTest : public ::testing::Test {
protected:
    // The listener is one shared object; destroying it keeps registrations and the pending mark
    // from reaching the next test.
    void TearDown() override { KResourceBuildingListener::Destroy(); }
};

TEST_F(ResourceBuildingTest, ObjectsAreRegisteredOnceAndLeaveByThemselves) {
    KResourceBuildingListener* listener = KResourceBuildingListener::GetInstance();
    EXPECT_EQ(KResourceBuildingListener::GetInstance(), listener);
    Building a, b;
    listener->Register(&a);
    listener->Register(&a);
    listener->Register(&b);
    // Registering the same object twice counts once, so three calls leave two entries.
    EXPECT_EQ(listener->GetBuildings().size(), 2u);
    listener->Unregister(&a);
    // Removing an object that has already left has no effect, and the other one stays registered.
    listener->Unregister(&a);
    EXPECT_FALSE(listener->IsRegistered(&a));
    EXPECT_TRUE(listener->IsRegistered(&b));
}

TEST_F(ResourceBuildingTest, TheTaskMarksTheListenerOnEveryPass) {
    KResourceBuildingListener* listener = KResourceBuildingListener::GetInstance();
    EXPECT_FALSE(listener->IsPending());
    TTaskList tasks;
    tasks.AddTask(new KResourceBuildingListenerTask());
    for (int pass : {0, 1, 0}) {
        // Cleared before each pass, so that a mark left by the previous pass cannot satisfy the
        // check.
        listener->SetPending(false);
        tasks.Update(pass);
        EXPECT_TRUE(listener->IsPending()) << pass;
    }
    EXPECT_EQ(tasks.Size(), 1) << "never ends by itself";
}

} // namespace
