#include "core/system/TKeyCode.h"
#include "tests/core/window/WindowTestSupport.h"

namespace TS50::test {
namespace {

// Sets a flag when it is deleted.
class Watched : public Probe {
public:
    Watched(const char* name, TRect rect, TLog* log, int* deletions)
        : Probe(name, rect, log), m_deletions(deletions) {}
    ~Watched() override { ++*m_deletions; }

private:
    int* m_deletions;
};

TEST_F(WindowTest, AClickOnAFocusableWindowMovesTheFocusAndDoesNotBubble) {
    auto* dialog = PushDialog("dialog", TRect(100, 100, 300, 300));
    auto* panel = Add(dialog, "panel", TRect(0, 0, 200, 200));
    auto* field = Add(panel, "field", TRect(10, 10, 110, 40), TWindow::kFocusable);
    log.clear();
    Send(kEventMouseDown, 125, 125);
    EXPECT_EQ(log, (TLog{"field:down@15,15", "field:focus"}));
    EXPECT_EQ(manager->GetFocus(), field);

    // Once focused, the unhandled click bubbles to the parent again.
    log.clear();
    Send(kEventMouseDown, 125, 125);
    EXPECT_EQ(log, (TLog{"field:down@15,15", "panel:down@25,25"}));
    EXPECT_TRUE(messages.empty());
}

// A press goes to what is under it, also in a focusable panel that has not the focus yet, such as
// one made anew under a pointer that did not move: it goes on from the button's picture to the
// button, and the focus moves to the panel. A press that nothing on the way takes ends at the panel.
TEST_F(WindowTest, APressInAPanelWithoutTheFocusReachesTheButtonUnderIt) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
    for (int round = 0; round < 3; ++round) {
        SCOPED_TRACE(round);
        auto* panel = Add(dialog, "panel", TRect(0, 0, 400, 300), TWindow::kFocusable);
        auto* button = Add(panel, "button", TRect(300, 10, 340, 60));
        Add(button, "picture", TRect(0, 0, 40, 50), TWindow::kInternalPart);
        button->handles = {"down", "up"};
        log.clear();
        Send(kEventMouseDown, 320, 30);
        Send(kEventMouseUp, 320, 30);
        EXPECT_EQ(log, (TLog{"picture:down@20,20", "button:down@20,20", "panel:focus", "picture:up@20,20",
                             "button:up@20,20"}));
        EXPECT_EQ(manager->GetFocus(), panel);
        // The panel and its button made anew in the same place.
        dialog->RemoveChild(panel);
        manager->SafeDestroyWindow(panel);
        manager->DestroyPendingWindows();
    }
    Add(dialog, "panel", TRect(0, 0, 400, 300), TWindow::kFocusable);
    log.clear();
    Send(kEventMouseDown, 10, 10);
    EXPECT_EQ(log, (TLog{"panel:down@10,10", "panel:focus"}));
}

TEST_F(WindowTest, AnUnhandledClickReachesTheWindowBeneathBeforeTheParent) {
    auto* dialog = PushDialog("dialog", TRect(100, 100, 300, 300));
    auto* panel = Add(dialog, "panel", TRect(0, 0, 200, 200));
    auto* button = Add(panel, "button", TRect(20, 20, 80, 60));
    Add(button, "label", TRect(5, 5, 30, 20));
    Add(panel, "glass", TRect(0, 0, 200, 200));
    button->handles = {"down"};
    log.clear();
    Send(kEventMouseDown, 130, 130);
    // The glass ignores it; the deepest window beneath gets it, then its parent (the button).
    EXPECT_EQ(log, (TLog{"glass:down@30,30", "label:down@5,5", "button:down@10,10"}));
    EXPECT_EQ(manager->GetHover()->GetName(), str("glass"));
}

TEST_F(WindowTest, OnlyAnUnhandledReleasePostsMouseUp) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* button = Add(dialog, "button", TRect(10, 10, 50, 50));
    Send(kEventMouseDown, 100, 100);
    EXPECT_TRUE(messages.empty());
    Send(kEventMouseUp, 100, 100);
    EXPECT_EQ(messages, (TLog{"4:mouse:up"}));

    messages.clear();
    button->handles = {"up"};
    Send(kEventMouseUp, 20, 20);
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, UnhandledKeysPostTheirNameOrCharacter) {
    PushDialog("dialog", TRect(0, 0, 200, 200));
    const std::pair<int, const char*> cases[] = {
        {kKeyUp, "4:key:Up"},
        {kKeyF1, "4:key:F1"},
        {kKeyEscape, "4:key:Escape"},
        {'A', "4:raw:A"},
    };
    for (auto [code, expected] : cases) {
        messages.clear();
        Key(kEventKeyDown, code);
        EXPECT_EQ(messages, (TLog{expected}));
    }
    // Key-up and characters post nothing.
    messages.clear();
    Key(kEventKeyUp, 'A');
    Key(kEventChar, 'a');
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, KeysWithoutAFocusWindowGoToTheTopModalWindowAndPostNothing) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* field = Add(dialog, "field", TRect(0, 0, 10, 10));
    manager->SetFocus(field);
    log.clear();
    Key(kEventKeyDown, 'B');
    EXPECT_EQ(log, (TLog{"field:key66"}));
    EXPECT_EQ(messages, (TLog{"4:raw:B"}));

    manager->SetFocus(nullptr);
    messages.clear();
    Key(kEventKeyDown, 'B');
    EXPECT_TRUE(messages.empty());
}

TEST_F(WindowTest, DestroyingAWindowTwiceWarnsAndDeletesItOnce) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    int deletions = 0;
    auto* window = new Watched("twice", TRect(0, 0, 10, 10), &log, &deletions);
    dialog->AddChild(window, false);
    dialog->RemoveChild(window);
    manager->SafeDestroyWindow(window);
    manager->SafeDestroyWindow(window);
    manager->SafeDestroyWindow(window);
    EXPECT_EQ(Count(ReadLog(), "Warning:: Calling SafeDestroyWindow twice on the same window"), 2);
    manager->DestroyPendingWindows();
    EXPECT_EQ(deletions, 1);
}

TEST_F(WindowTest, APendingWindowDeletedWithItsParentIsNotDeletedAgain) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    int deletions = 0;
    // The parent is handed over first and its still attached child after it: deleting the
    // parent takes the child along.
    auto* parent = new Watched("parent", TRect(0, 0, 100, 100), &log, &deletions);
    dialog->AddChild(parent, false);
    auto* child = new Watched("child", TRect(0, 0, 10, 10), &log, &deletions);
    parent->AddChild(child, false);
    dialog->RemoveChild(parent);
    manager->SafeDestroyWindow(parent);
    manager->SafeDestroyWindow(child);
    manager->DestroyPendingWindows();
    EXPECT_EQ(deletions, 2);

    // The same when the parent is a popped modal window.
    auto* other = new Watched("other", TRect(0, 0, 10, 10), &log, &deletions);
    dialog->AddChild(other, false);
    manager->PopModal();
    manager->SafeDestroyWindow(other);
    manager->DestroyPendingWindows();
    EXPECT_EQ(deletions, 3);
    EXPECT_FALSE(manager->IsPendingDestruction(other));
}

TEST_F(WindowTest, ACloseMessageWithATagPopsDownToThatModalWindow) {
    auto* first = PushDialog("first", TRect(0, 0, 300, 300));
    PushDialog("second", TRect(0, 0, 200, 200));
    auto* third = PushDialog("third", TRect(0, 0, 100, 100));
    auto* button = Add(third, "button", TRect(0, 0, 10, 10));
    const str firstTag = first->GetTag();
    log.clear();
    button->BubbleMessage(new TMessage(kCloseWindow, firstTag, button));
    EXPECT_EQ(manager->GetTopModal(), screen);
    EXPECT_EQ(manager->GetFocus(), screen);
    EXPECT_EQ(log, (TLog{"button:msg:" + std::string(firstTag.CStr()),
                         "third:msg:" + std::string(firstTag.CStr()), "button:popped"}));

    // The closed windows report their tags once they are gone.
    manager->DestroyPendingWindows();
    manager->ProcessMessages();
    ASSERT_EQ(messages.size(), 3u);
    EXPECT_EQ(messages[2], "6:" + std::string(firstTag.CStr()));

    // An unknown name pops nothing.
    PushDialog("fourth", TRect(0, 0, 10, 10));
    manager->CloseModal("nobody");
    EXPECT_EQ(manager->GetModalDepth(), 2);
    manager->CloseModal("fourth");
    EXPECT_EQ(manager->GetModalDepth(), 1);
}

TEST_F(WindowTest, PoppingTellsEveryDescendantChildrenFirstButNotTheModalWindow) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* outer = Add(dialog, "outer", TRect(0, 0, 100, 100));
    Add(outer, "inner", TRect(0, 0, 10, 10));
    Add(dialog, "sibling", TRect(0, 0, 10, 10));
    log.clear();
    manager->PopModal();
    EXPECT_EQ(log, (TLog{"sibling:popped", "inner:popped", "outer:popped"}));
}

TEST_F(WindowTest, MessagesToADestroyedWindowAreRoutedWithoutIt) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* panel = Add(dialog, "panel", TRect(0, 0, 100, 100));
    auto* inner = Add(panel, "inner", TRect(0, 0, 10, 10));
    manager->PostMessage(new TMessage(kUserMessageBase, "to-inner", inner));
    dialog->RemoveChild(panel);
    manager->SafeDestroyWindow(panel);
    manager->DestroyPendingWindows();
    log.clear();
    manager->ProcessMessages();
    EXPECT_EQ(messages, (TLog{"1000:to-inner"}));
    EXPECT_TRUE(log.empty());
}

TEST_F(WindowTest, TrackedWindowsSeeMovesOutsideThemAndLeave) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* button = Add(dialog, "button", TRect(10, 10, 50, 50));
    button->TrackMouse(true);
    button->handles = {"move"};
    log.clear();
    Send(kEventMouseMove, 20, 20);
    EXPECT_EQ(log, (TLog{"button:move@10,10"}));
    // Outside: told to leave, and still tracked, so it gets the move as well.
    log.clear();
    Send(kEventMouseMove, 100, 100);
    EXPECT_EQ(log, (TLog{"button:leave", "button:move@90,90"}));
    // The mouse leaving the game window.
    log.clear();
    Send(kEventMouseLeave, 0, 0);
    EXPECT_EQ(log, (TLog{"button:leave"}));
}

TEST_F(WindowTest, ListenersAndOverlaysSeeMouseEventsBeforeTheStack) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    Add(dialog, "under", TRect(0, 0, 100, 100));
    // A listener outside every tree (one inside would pass what it leaves to its parent).
    Probe listener("listener", TRect(0, 0, 1, 1), &log);
    manager->AddListener(&listener);
    auto* overlay = new Probe("overlay", TRect(50, 50, 150, 150), &log);
    manager->AddOverlayWindow(overlay);
    overlay->handles = {"down"};
    log.clear();
    Send(kEventMouseDown, 60, 60);
    EXPECT_EQ(log, (TLog{"listener:down@60,60", "overlay:down@10,10"}));
    EXPECT_EQ(manager->GetHover(), overlay);
    // What the overlay leaves goes to the stack.
    log.clear();
    Send(kEventMouseUp, 60, 60);
    EXPECT_EQ(log, (TLog{"listener:up@60,60", "overlay:up@10,10", "under:up@60,60"}));
    EXPECT_TRUE(manager->RemoveOverlayWindow(overlay));
    EXPECT_FALSE(manager->RemoveOverlayWindow(overlay));
    delete overlay;
}

// Every operation a script can reach, done from inside a handler while an event is dispatched.
TEST_F(WindowTest, HandlersMayChangeTheStackDestroyWindowsAndPostMessages) {
    // Pop the dialog the clicked window lives in.
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* closer = Add(dialog, "closer", TRect(0, 0, 50, 50));
    closer->action = [&](const std::string& what) {
        if (what == "down") manager->PopModal();
    };
    Send(kEventMouseDown, 10, 10);
    EXPECT_EQ(manager->GetTopModal(), screen);

    // Push a new dialog, destroy itself and post a message.
    auto* host = PushDialog("host", TRect(0, 0, 200, 200));
    auto* self = Add(host, "self", TRect(0, 0, 50, 50));
    auto* beneath = Add(host, "beneath", TRect(0, 0, 100, 100));
    host->RemoveChild(beneath);
    host->AddChild(beneath, false); // now the top-most
    beneath->action = [&](const std::string& what) {
        if (what != "down") return;
        host->RemoveChild(self);
        manager->SafeDestroyWindow(self);
        manager->PushModal(new ProbeModal("pushed", TRect(0, 0, 20, 20), &log));
        manager->PostMessage(new TMessage(kUserMessageBase, "from-handler", nullptr));
    };
    Send(kEventMouseDown, 10, 10);
    EXPECT_EQ(manager->GetTopModal()->GetName(), str("pushed"));
    EXPECT_NE(std::find(messages.begin(), messages.end(), "1000:from-handler"), messages.end());

    // A tracked window that closes the stack from its leave; another tracked window that
    // destroys the next tracked one.
    auto* top = PushDialog("tracking", TRect(0, 0, 200, 200));
    auto* a = Add(top, "a", TRect(0, 0, 10, 10));
    auto* b = Add(top, "b", TRect(20, 0, 30, 10));
    auto* c = Add(top, "c", TRect(40, 0, 50, 10));
    a->TrackMouse(true);
    b->TrackMouse(true);
    c->TrackMouse(true);
    a->action = [&](const std::string& what) {
        if (what != "leave") return;
        top->RemoveChild(b);
        manager->SafeDestroyWindow(b);
    };
    c->action = [&](const std::string& what) {
        if (what == "leave") manager->CloseModal("tracking");
    };
    log.clear();
    Send(kEventMouseMove, 150, 150);
    EXPECT_EQ(std::count(log.begin(), log.end(), "b:leave"), 0);
    EXPECT_EQ(manager->GetTopModal()->GetName(), str("pushed"));

    // A message handler that closes the modal window it lives in.
    auto* last = PushDialog("last", TRect(0, 0, 200, 200));
    auto* receiver = Add(last, "receiver", TRect(0, 0, 10, 10));
    receiver->action = [&](const std::string& what) {
        if (what.rfind("msg:", 0) == 0) manager->CloseModal("last");
    };
    manager->PostMessage(new TMessage(kUserMessageBase, "close-me", receiver));
    manager->ProcessMessages();
    EXPECT_EQ(manager->GetTopModal()->GetName(), str("pushed"));
    manager->DestroyPendingWindows();
}

} // namespace
} // namespace TS50::test
