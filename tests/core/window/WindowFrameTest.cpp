/*
 * Checks what the window manager does once per frame: draw the modal stack, deliver queued
 * messages, run window tasks and delete windows handed over for destruction. The fixture brings up
 * a platform over recording null data around the base fixture, so quits and started programs can
 * be read back. Probe windows append their calls to a shared log, which the tests clear just
 * before the step under test and then compare as an exact sequence.
 */
#include "core/system/TPlatform.h"
#include "tests/core/window/WindowTestSupport.h"
#include "tests/support/TReadyPlatformData.h"

#include <memory>

namespace TS50::test {
namespace {

class WindowFrameTest : public WindowTest {
protected:
    // The platform has to be up before the base fixture builds on it, and TearDown undoes the two
    // in reverse order.
    void SetUp() override {
        platform.Initialise(std::make_unique<support::TReadyPlatformData>());
        WindowTest::SetUp();
    }
    void TearDown() override {
        WindowTest::TearDown();
        platform.Shutdown();
    }
    // The cast is unchecked and relies on SetUp having installed a TNullPlatformData.
    TNullPlatformData& Data() { return static_cast<TNullPlatformData&>(*platform.GetPlatformData()); }

    // A dialog of the screen's size whose opaque child covers it.
    ProbeModal* PushCoveringDialog(const char* name) {
        auto* dialog = PushDialog(name, TRect(0, 0, 640, 480));
        auto* backdrop = new Probe((std::string(name) + "-backdrop").c_str(), TRect(0, 0, 640, 480), &log);
        // The flag is put on the child, not on the dialog. The first test then finds it on the
        // dialog too, which is what lets the dialog count as covering.
        backdrop->SetFlags(backdrop->GetFlags() | TWindow::kOpaqueCover);
        dialog->AddChild(backdrop, false);
        return dialog;
    }

    TPlatform platform;
};

TEST_F(WindowFrameTest, DrawingStartsAtTheTopmostCoveringModalWindow) {
    // Without a covering window the whole stack is drawn from the bottom.
    PushDialog("plain", TRect(0, 0, 100, 100));
    log.clear();
    manager->DrawModalStack(0);
    EXPECT_EQ(log, (TLog{"screen:draw", "plain:draw"}));

    PushCoveringDialog("lower");
    auto* upper = PushCoveringDialog("upper");
    PushDialog("popup", TRect(100, 100, 200, 200));
    EXPECT_TRUE(upper->HasFlags(TWindow::kOpaqueCover));
    log.clear();
    // The stack is now screen, plain, lower, upper, popup. Both lower and upper cover the screen,
    // but drawing starts at the higher one, so the three windows beneath upper log nothing.
    manager->DrawModalStack(0);
    EXPECT_EQ(log, (TLog{"upper:draw", "upper-backdrop:draw", "upper-backdrop:postdraw", "popup:draw"}));

    // Mode 1 leaves out the top window, mode 2 draws it alone, as does the top-modal-only switch.
    log.clear();
    manager->DrawModalStack(1);
    EXPECT_EQ(log, (TLog{"upper:draw", "upper-backdrop:draw", "upper-backdrop:postdraw"}));
    log.clear();
    manager->SetTopModalOnly(true);
    manager->DrawModalStack(0);
    EXPECT_EQ(log, (TLog{"popup:draw"}));

    // A pop stops drawing until the next frame starts.
    manager->SetTopModalOnly(false);
    manager->PopModal();
    log.clear();
    manager->DrawModalStack(0);
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowFrameTest, APopDuringDrawingStopsTheStackDraw) {
    PushDialog("first", TRect(0, 0, 100, 100));
    auto* second = PushDialog("second", TRect(0, 0, 100, 100));
    auto* bomb = Add(second, "bomb", TRect(0, 0, 10, 10));
    PushDialog("third", TRect(0, 0, 100, 100));
    // PopModal takes the top window, here third, while second is still being drawn. The draw in
    // progress finishes, so bomb still logs its postdraw, but the stack walk ends before it
    // reaches third.
    bomb->action = [&](const std::string& what) {
        if (what == "draw") manager->PopModal();
    };
    log.clear();
    manager->DrawModalStack(0);
    EXPECT_EQ(log.back(), "bomb:postdraw");
    EXPECT_EQ(std::count(log.begin(), log.end(), "third:draw"), 0);
}

TEST_F(WindowFrameTest, IdleDeliversMessagesRunsTheTopModalTasksAndDestroysWindows) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 100, 100));
    class Counter : public Probe {
    public:
        using Probe::Probe;
        // Answers true for the first two calls and false on the third, which ends the task. The
        // six Idle calls below therefore leave updates at 3.
        bool Update() override { return ++updates < 3; }
        int updates = 0;
    };
    auto* counter = new Counter("counter", TRect(0, 0, 10, 10), &log);
    dialog->AddChild(counter, false);
    ASSERT_NE(counter->GetWindowAnim(), nullptr);
    manager->PostMessage(new TMessage(kUserMessageBase, "queued", nullptr));
    auto* doomed = Add(dialog, "doomed", TRect(0, 0, 10, 10));
    dialog->RemoveChild(doomed);
    manager->SafeDestroyWindow(doomed);

    EXPECT_TRUE(manager->Idle());
    EXPECT_EQ(messages, (TLog{"1000:queued"}));
    // One Idle has already deleted the window, so the pointer serves only as a key to look up and
    // must not be dereferenced.
    EXPECT_FALSE(manager->IsPendingDestruction(doomed));
    for (int i = 0; i < 5; ++i)
        manager->Idle();
    // Its task ended when Update answered false.
    EXPECT_EQ(counter->updates, 3);
    EXPECT_EQ(dialog->GetTaskList().Size(), 0);
}

TEST_F(WindowFrameTest, AQuitMessageQuits) {
    manager->PostMessage(new TMessage(kQuitNow, str(""), nullptr));
    manager->ProcessMessages();
    // The quit is passed to the platform once, with exit code 0, and is not handed on as an
    // ordinary message.
    EXPECT_EQ(Data().quits, (std::vector<int>{0}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowFrameTest, LinkMessagesOpenOnlyWebAddresses) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 100, 100));
    const std::pair<const char*, bool> cases[] = {
        {"http=https://example.org/shop", true},
        {"http=http://example.org", true},
        {"http=file:///etc/passwd", false},
        {"http=javascript:alert(1)", false},
        {"http=", false},
    };
    for (auto [command, opens] : cases) {
        Data().startedPrograms.clear();
        TMessage link(kButtonPress, str(command), nullptr);
        // A refused address still counts as handled: OnMessage answers true in every case, and
        // only the number of started programs tells them apart.
        EXPECT_TRUE(dialog->OnMessage(&link)) << command;
        EXPECT_EQ(Data().startedPrograms.size(), opens ? 1u : 0u) << command;
    }
    // The prefix is matched by case, so this is no link command and the dialog leaves the message
    // to others.
    TMessage notALink(kButtonPress, str("HTTP=http://example.org"), nullptr);
    EXPECT_FALSE(dialog->OnMessage(&notALink));
}

} // namespace
} // namespace TS50::test
