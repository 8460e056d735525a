/*
 * Drives a modal window through simulated keys, clicks and messages, and checks what it does with
 * default and cancel buttons, hot keys, focus and mouse tracking. Fake windows append each call
 * they receive to a shared log, so an expected list fixes the order of calls as well as their
 * number. Tests clear that log after building the dialog, because adding and focusing windows may
 * write entries of their own. Keys go in as a key-down event, a character event or both, and the
 * swallow flag on the window manager links the two.
 */
#include "core/system/TKeyCode.h"
#include "tests/core/window/WindowTestSupport.h"

namespace TS50::test {
namespace {

class ModalWindowTest : public WindowTest {
protected:
    FakeButton* AddButton(TWindow* parent, const char* name, uint32_t flags) {
        auto* button = new FakeButton(name, TRect(0, 0, 10, 10), &log);
        button->log = &log;
        // The new flags are added to those the button already has. Assigning them alone would drop
        // bits such as kEnabled, and passing 0 makes a button that is neither default nor cancel.
        button->SetFlags(button->GetFlags() | flags);
        parent->AddChild(button, false);
        return button;
    }
};

TEST_F(ModalWindowTest, EnterAndEscapePressTheDefaultAndCancelButtons) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* panel = Add(dialog, "panel", TRect(0, 0, 100, 100));
    // The default button sits inside a panel, so the search has to go below the dialog's direct
    // children to find it.
    AddButton(panel, "ok", TWindow::kDefaultButton);
    AddButton(dialog, "cancel", TWindow::kCancelButton);
    log.clear();
    Key(kEventChar, kKeyEnter);
    Key(kEventChar, kKeyEscape);
    EXPECT_EQ(log, (TLog{"ok:press", "cancel:press"}));
    EXPECT_TRUE(messages.empty());
}

TEST_F(ModalWindowTest, APressThatDoesNotTakeOverAlsoBubblesTheDefaultAction) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* ok = AddButton(dialog, "ok", TWindow::kDefaultButton);
    // A false result means the button was pressed but did not take over the action, so the dialog
    // must go on as if it had no default button.
    ok->pressResult = false;
    log.clear();
    Key(kEventChar, kKeyEnter);
    // Bubbled from the focus window (the dialog) to the script.
    EXPECT_EQ(log, (TLog{"ok:press", "dialog:msg:"}));
    // No script is loaded here, so the bubbled action ends as a line in the written log.
    EXPECT_NE(ReadLog().find("without processing [no script]"), std::string::npos);
}

TEST_F(ModalWindowTest, HiddenOrDisabledDefaultButtonsAreNotFound) {
    // Each key meets a different obstacle: Enter looks for a default button that is hidden, Escape
    // for a cancel button that is shown but not enabled.
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* field = Add(dialog, "field", TRect(0, 0, 10, 10));
    auto* hidden = AddButton(dialog, "hidden", TWindow::kDefaultButton);
    hidden->SetShown(false);
    auto* disabled = AddButton(dialog, "disabled", TWindow::kCancelButton);
    disabled->SetFlags(disabled->GetFlags() & ~TWindow::kEnabled);
    // With the focus on a child, the expected list shows the whole route for each key: the field
    // sees the character (13 or 27), then the message with an empty command climbs from the field
    // to the dialog.
    manager->SetFocus(field);
    log.clear();
    Key(kEventChar, kKeyEnter);
    Key(kEventChar, kKeyEscape);
    // Each bubbles a default-action message from the focus window instead.
    EXPECT_EQ(log, (TLog{"field:char13", "field:msg:", "dialog:msg:", "field:char27",
                         "field:msg:", "dialog:msg:"}));
}

TEST_F(ModalWindowTest, AHotKeyClicksItsButtonAndSwallowsTheNextCharacter) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* panel = Add(dialog, "panel", TRect(0, 0, 100, 100));
    AddButton(panel, "save", 0);
    dialog->SetHotKey("ctrl-s", "save");
    log.clear();
    Key(kEventKeyDown, 'S', kModControl);
    // 19 is the control character that Ctrl+S types, S being the 19th letter. It belongs to the
    // key-down just handled and must not act a second time.
    Key(kEventChar, 19);
    Key(kEventChar, 'x');
    EXPECT_EQ(log, (TLog{"save:click"}));
    EXPECT_TRUE(messages.empty());

    // Without Ctrl it is an ordinary key.
    log.clear();
    // The same key without the modifier misses "ctrl-s" and goes out as a raw key message of kind
    // 4.
    Key(kEventKeyDown, 'S');
    EXPECT_TRUE(log.empty());
    EXPECT_EQ(messages, (TLog{"4:raw:S"}));
}

// A character event follows only a key that types one: a hot key on any other key must not
// leave the swallow flag waiting for the next character the player types.
TEST_F(ModalWindowTest, AHotKeyOnAKeyThatTypesNothingLeavesTheNextCharacterAlone) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    AddButton(dialog, "act", 0);
    auto* field = Add(dialog, "field", TRect(0, 0, 10, 10));
    // F2, Up and Delete type no character, and neither does S while Alt is held. In each case the
    // focused field gets the key-down first and the hot key clicks afterwards.
    const struct {
        const char* hotKey;
        int key;
        int modifiers;
    } cases[] = {{"@F2", kKeyF1 + 1, 0},
                 {"@Up", kKeyUp, 0},
                 {"alt-s", 'S', kModAlt},
                 {"ctrl-Delete", kKeyDelete, kModControl}};
    for (const auto& c : cases) {
        dialog->SetHotKey(c.hotKey, "act");
        manager->SetFocus(field);
        log.clear();
        Key(kEventKeyDown, c.key, c.modifiers);
        EXPECT_FALSE(TWindowManager::GetSwallowNextChar()) << c.hotKey;
        Key(kEventChar, 'x');
        // The log prints a key as a signed 8-bit number, so the expected text needs the same cast;
        // a key code above 127 would otherwise give a different string.
        EXPECT_EQ(log, (TLog{"field:key" + std::to_string(static_cast<int8_t>(c.key)), "act:click",
                             "field:char120"}))
            << c.hotKey;
    }

    // Home keeps its key number, which reads like a character: the next key-down ends the wait.
    dialog->SetHotKey("@$", "act");
    log.clear();
    // Key 36 is also the code of '$', so this hot key does start the wait. Key-down 88 ends it,
    // and character 120 then reaches the field instead of being swallowed.
    Key(kEventKeyDown, 36);
    Key(kEventKeyDown, 'X');
    Key(kEventChar, 'x');
    EXPECT_EQ(log, (TLog{"field:key36", "act:click", "field:key88", "field:char120"}));
}

TEST_F(ModalWindowTest, AtHotKeysFireForNamedKeysAndLetters) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    AddButton(dialog, "go", 0);
    AddButton(dialog, "help", 0);
    AddButton(dialog, "file", 0);
    dialog->SetHotKey("@Enter", "go");
    dialog->SetHotKey("@F1", "help");
    dialog->SetHotKey("@f", "file");
    log.clear();
    Key(kEventKeyDown, kKeyEnter);
    // Holding Shift does not stop "@F1" from matching, and "@f" fires for key code 'F' because
    // single letters are stored in upper case.
    Key(kEventKeyDown, kKeyF1, kModShift);
    Key(kEventKeyDown, 'F');
    EXPECT_EQ(log, (TLog{"go:click", "help:click", "file:click"}));
}

TEST_F(ModalWindowTest, AHotKeyWithoutItsButtonIsLoggedAndStillSwallowsTheCharacter) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    // "plain" exists but is not a button, while "missing" does not exist at all. Both give the
    // same logged error, hence the count of 2.
    Add(dialog, "plain", TRect(0, 0, 10, 10));
    dialog->SetHotKey("ctrl-p", "plain");
    dialog->SetHotKey("ctrl-q", "missing");
    Key(kEventKeyDown, 'P', kModControl);
    Key(kEventKeyDown, 'Q', kModControl);
    EXPECT_TRUE(TWindowManager::GetSwallowNextChar());
    EXPECT_EQ(Count(ReadLog(), "ERROR: Hot key button not found. Button:'"), 2);
    EXPECT_TRUE(messages.empty());

    // An empty button name removes the key.
    dialog->SetHotKey("Control-Q", "");
    // The key was set as "ctrl-q" and removed as "Control-Q". Both normalise to "ctrl-Q", so the
    // lookup finds nothing left under any of these spellings.
    EXPECT_EQ(dialog->GetHotKeyButton("ctrl-q"), str(""));
}

TEST_F(ModalWindowTest, HotKeyTextsAreNormalised) {
    // Modifiers come out in lower case with shift before ctrl, "control" shortens to "ctrl",
    // single letters become upper case and longer key names lower case. A text already in that
    // form stays as it is.
    const std::pair<const char*, const char*> cases[] = {
        {"Ctrl-Shift-s", "shift-ctrl-S"},
        {"shift-ctrl-S", "shift-ctrl-S"},
        {"alt-f4", "alt-f4"},
        {"control-x", "ctrl-X"},
        {"@Enter", "@enter"},
        {"@f", "@F"},
        {"q", "Q"},
        {"Escape", "escape"},
    };
    for (auto [text, expected] : cases)
        EXPECT_STREQ(TModalWindow::NormaliseHotKey(text).CStr(), expected) << text;
}

TEST_F(ModalWindowTest, ACloseMessageWithAnEmptyCommandIsNotTaken) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    TMessage empty(kCloseWindow, str(""), nullptr);
    EXPECT_FALSE(dialog->OnMessage(&empty));
    // The command must carry the dialog's own name. The dialog then closes, which leaves the
    // screen as the top modal window.
    TMessage byName(kCloseWindow, str("dialog"), nullptr);
    EXPECT_TRUE(dialog->OnMessage(&byName));
    EXPECT_EQ(manager->GetTopModal(), screen);
}

TEST_F(ModalWindowTest, ARememberedFocusWindowTakesTheFocusOnClickAndActivation) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* field = Add(dialog, "field", TRect(0, 0, 10, 10));
    dialog->SetFocusWindow(field);
    EXPECT_EQ(manager->GetFocus(), field);
    manager->SetFocus(nullptr);
    log.clear();
    // The point (100, 100) is inside the dialog but outside the 10 x 10 field, so the field gets
    // the focus from the dialog's memory and not from being hit.
    Send(kEventMouseDown, 100, 100);
    EXPECT_EQ(manager->GetFocus(), field);
    manager->SetFocus(dialog);
    EXPECT_EQ(manager->GetFocus(), field);
}

// A screen's window replaced by another while it had the focus: the next key goes to the window
// the modal window remembers, with no click first.
TEST_F(ModalWindowTest, KeysWithNoFocusGoToTheRememberedFocusWindow) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* old = Add(dialog, "old", TRect(0, 0, 10, 10), TWindow::kFocusable);
    manager->SetFocus(old);
    auto* field = Add(dialog, "field", TRect(0, 0, 10, 10), TWindow::kFocusable);
    dialog->SetFocusWindow(field);
    dialog->RemoveChild(old);
    manager->SafeDestroyWindow(old);
    manager->DestroyPendingWindows();
    // The test means something only if nothing holds the focus here; otherwise the key would have
    // a target without the remembered window.
    ASSERT_EQ(manager->GetFocus(), nullptr);
    log.clear();
    Key(kEventKeyDown, 'Z');
    EXPECT_EQ(manager->GetFocus(), field);
    // The focus moves before the key is delivered, so the field is already focused when it gets
    // key 90 ('Z').
    EXPECT_EQ(log, (TLog{"field:focus", "field:key90"}));
}

// A question opened over a name field and closed again: typing goes on into the field.
TEST_F(ModalWindowTest, ClosingADialogGivesTheKeyboardBackToTheWindowThatHadIt) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* field = Add(dialog, "field", TRect(0, 0, 10, 10));
    manager->SetFocus(field);
    auto* question = PushDialog("question", TRect(0, 0, 100, 100));
    EXPECT_EQ(manager->GetFocus(), question);
    manager->CloseModal("question");
    EXPECT_EQ(manager->GetFocus(), field);
    log.clear();
    Key(kEventChar, 'a');
    EXPECT_EQ(log, (TLog{"field:char97"}));

    // Over a dialog that had the focus itself, the dialog gets it back.
    manager->SetFocus(dialog);
    // A remembered window would divert SetFocus(dialog) to itself, so the memory is cleared before
    // the focus is set on the dialog again.
    dialog->SetFocusWindow(nullptr);
    manager->SetFocus(dialog);
    PushDialog("question", TRect(0, 0, 100, 100));
    manager->CloseModal("question");
    EXPECT_EQ(manager->GetFocus(), dialog);
}

TEST_F(ModalWindowTest, OnlyRemovalsFromTheTrackingListMarkItChanged) {
    auto* dialog = PushDialog("dialog", TRect(0, 0, 200, 200));
    auto* w = Add(dialog, "w", TRect(0, 0, 10, 10));
    dialog->SetTrackingChanged(false);
    w->TrackMouse(true);
    // Tracking the same window twice must leave one entry, and additions must leave the changed
    // flag alone.
    w->TrackMouse(true);
    EXPECT_EQ(dialog->GetTrackingList().Size(), 1);
    EXPECT_FALSE(dialog->IsTrackingChanged());
    w->TrackMouse(false);
    EXPECT_TRUE(dialog->IsTrackingChanged());
    EXPECT_FALSE(dialog->IsTracking(w));
}

} // namespace
} // namespace TS50::test
