/*
 * Drives a text edit field by keys, typed characters, pastes and focus changes, and checks its
 * text, caret, displayed markup and posted messages. AddField puts a field in the dialog and gives
 * it the focus, so that events sent with Key reach it; tests that need the handler's return value
 * call OnChar directly. RecordingEdit sits in front of the real command handling, logging each
 * request and refusing some. Time comes from a variable the tests advance, which makes the
 * cursor's blinking repeatable.
 */
#include "core/script/TLuaTable.h"
#include "core/system/TClock.h"
#include "core/system/TKeyCode.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "core/system/TTimeSource.h"
#include "core/window/TTextEdit.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowStyle.h"
#include "tests/core/window/WindowTestSupport.h"

#include <lua.hpp>

#include <memory>

namespace TS50::test {
namespace {

// The current time in milliseconds, as the code under test sees it.
uint32_t gNow = 0;
uint32_t ReadTestTime() {
    return gNow;
}

// An edit field that logs what it is asked and can refuse chosen characters or kinds.
class RecordingEdit : public TTextEdit {
public:
    // Logs the kind before deciding anything, so refused commands appear too. A refused character
    // calls back in with kNoEffect, which leaves that kind as the last entry in the log.
    bool EditCommand(int kind, unsigned character) override {
        asked.push_back(kind);
        if (kind == kInsertChar && refused.FindChar(character) >= 0) {
            EditCommand(kNoEffect, character);
            return false;
        }
        if (kind == answerKind) return answer;
        return TTextEdit::EditCommand(kind, character);
    }
    std::vector<int> asked;
    str refused;
    // A command of this kind gets the fixed answer and does not reach the base class.
    int answerKind = -1;
    bool answer = false;
};

class TextEditTest : public WindowTest {
protected:
    void SetUp() override {
        // The platform is up before the window fixture starts, and teardown shuts it down only
        // after the windows are gone.
        platform.Initialise(std::make_unique<TNullPlatformData>());
        WindowTest::SetUp();
        gNow = 1000;
        TTimeSource::SetReader(&ReadTestTime);
        dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
    }
    void TearDown() override {
        WindowTest::TearDown();
        if (L) lua_close(L);
        platform.Shutdown();
        TTimeSource::SetReader(nullptr);
    }

    // A field in the dialog holding the keyboard focus.
    RecordingEdit* AddField(const char* name, TRect rect = TRect(10, 10, 210, 40)) {
        auto* field = new RecordingEdit();
        field->SetName(name);
        field->MoveTo(rect.left, rect.top);
        field->SetSize(rect.right - rect.left, rect.bottom - rect.top);
        dialog->AddChild(field, true);
        // The newest field takes the focus, so a test with several fields must set it again to
        // start elsewhere.
        manager->SetFocus(field);
        return field;
    }
    // Runs the field's Init on a description table written in Lua.
    void InitFrom(TTextEdit* field, const char* table) {
        // The state is made on first use, shared by later calls and closed in TearDown.
        if (!L) L = luaL_newstate();
        ASSERT_EQ(luaL_dostring(L, (std::string("return ") + table).c_str()), 0);
        // The description and the style live only for this call.
        TLuaTable description(L);
        field->Init(TWindowStyle(description));
    }
    // Sends one event per byte, so it suits ASCII text only; the cast keeps a byte above 127 from
    // becoming negative.
    void Type(const char* text) {
        for (const char* c = text; *c; ++c)
            Key(kEventChar, static_cast<unsigned char>(*c));
    }
    void Clipboard(const char* text) {
        static_cast<TNullPlatformData*>(platform.GetPlatformData())->clipboard = text;
    }
    static std::string Text(const TTextEdit* field) { return field->GetText().CStr(); }
    // The graphic's text is markup, with escapes and the cursor tag, unlike the plain text that
    // Text returns.
    static std::string Shown(const TTextEdit* field) { return field->GetGraphic()->GetText().CStr(); }

    TPlatform platform;
    ProbeModal* dialog = nullptr;
    lua_State* L = nullptr;
};

TEST_F(TextEditTest, TypedCharactersStopAtTheLengthLimitAndEachChangePostsAMessage) {
    auto* field = AddField("name");
    // Eleven letters against the default limit of 10, as AddField sets none.
    Type("abcdefghijk");
    EXPECT_EQ(Text(field), "abcdefghij");
    EXPECT_EQ(field->GetCaret(), 10);
    // The eleventh is refused after the subclass was told.
    EXPECT_EQ(field->asked.back(), TTextEdit::kNoEffect);
    // Each of the ten changes reaches the script as kind 7 with the field's name.
    EXPECT_EQ(messages, TLog(10, "7:name"));
}

TEST_F(TextEditTest, EditingKeysMoveTheCaretAndRemoveCharacters) {
    auto* field = AddField("name");
    // The caret starts after "abcd", at 4. Two steps left put it at 2, backspace at 1; Delete
    // leaves it there, and "X" moves it to 2.
    field->SetText("abcd");
    Key(kEventKeyDown, kKeyLeft);
    Key(kEventKeyDown, kKeyLeft);
    Key(kEventChar, kKeyBackspace); // removes "b"
    EXPECT_EQ(Text(field), "acd");
    Key(kEventKeyDown, kKeyDelete); // removes "c"
    EXPECT_EQ(Text(field), "ad");
    Type("X");
    EXPECT_EQ(Text(field), "aXd");
    EXPECT_EQ(field->GetCaret(), 2);
    Key(kEventKeyDown, kKeyRight);
    Key(kEventKeyDown, kKeyRight); // at the end: no effect
    EXPECT_EQ(field->GetCaret(), 3);
    EXPECT_EQ(field->asked.back(), TTextEdit::kNoEffect);
}

TEST_F(TextEditTest, KeysWithNothingToDoAskForTheNotificationAndChangeNothing) {
    auto* field = AddField("name");
    field->SetText("ab");
    Key(kEventKeyDown, kKeyDelete); // caret at the end
    EXPECT_EQ(field->asked, (std::vector<int>{TTextEdit::kNoEffect}));
    // Two presses reach the start and the third has nothing to do. That logs kNoEffect as well, so
    // the logs are cleared before the backspace.
    for (int i = 0; i < 3; ++i)
        Key(kEventKeyDown, kKeyLeft);
    field->asked.clear();
    messages.clear();
    Key(kEventChar, kKeyBackspace); // caret at the start
    EXPECT_EQ(field->asked, (std::vector<int>{TTextEdit::kNoEffect}));
    EXPECT_EQ(Text(field), "ab");
    EXPECT_TRUE(messages.empty());
}

TEST_F(TextEditTest, CharacterFilters) {
    struct Case {
        const char* what;
        bool utf8, password;
        const char* ignored;
        unsigned character;
        bool handled;
        const char* text;
    } cases[] = {
        {"plain letter", true, false, "", 'q', true, "q"},
        {"ignored character", true, false, "<>", '<', true, ""},
        {"control character", true, false, "", 1, true, ""},
        {"non-ASCII with UTF-8", true, false, "", 0xe9, true, "\xc3\xa9"},
        {"non-ASCII without UTF-8", false, false, "", 0xe9, false, ""},
        {"non-ASCII in a password", false, true, "", 0xe9, true, "\xc3\xa9"},
        {"no glyph in the font", true, false, "", 0xe000, false, ""},
        {"Escape", true, false, "", 27, false, ""},
        {"Enter", true, false, "", 13, false, ""},
    };
    // Handled does not mean inserted: ignored and control characters are swallowed with true and
    // no text, while false reports the character as not taken. A password field accepts non-ASCII
    // even with UTF-8 off. Each case has a new field, so no text carries over.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        RecordingEdit field;
        field.SetUtf8(c.utf8);
        field.SetPassword(c.password);
        field.SetIgnoredCharacters(c.ignored);
        EXPECT_EQ(field.OnChar(str(c.character)), c.handled);
        EXPECT_EQ(Text(&field), c.text);
    }
}

TEST_F(TextEditTest, AFieldThatIsNotEditableRefusesEveryCharacter) {
    auto* field = AddField("name");
    field->SetEditable(false);
    // Character 1 is swallowed with true by an editable field, so false here shows that the
    // editable setting takes precedence over the control character filter.
    for (unsigned c : {unsigned('a'), 8u, 9u, 13u, 1u})
        EXPECT_FALSE(field->OnChar(str(c))) << c;
    EXPECT_EQ(Text(field), "");
}

TEST_F(TextEditTest, PasteCutsToTheLimitAndFiltersLikeTypedText) {
    auto* field = AddField("name");
    field->SetIgnoredCharacters("-");
    field->refused = "7";
    field->SetText("old");
    // Twenty characters: the first ten are kept, then the ignored, control and refused
    // characters and the one the font cannot show are taken out of those.
    Clipboard("ab-c\x01"
              "7d\xee\x80\x80"
              "efghijklmnopq");
    // The cut keeps a, b, -, c, control 1, 7, d, U+E000, e and f; filtering leaves "abcdef". The
    // limit counts characters, not bytes, since U+E000 takes three bytes, and filtering does not
    // let later letters move up. The result replaces "old" instead of joining it.
    Key(kEventKeyDown, 'V', kModControl);
    EXPECT_EQ(Text(field), "abcdef");
    EXPECT_EQ(field->GetCaret(), 6);

    Clipboard("xyz");
    Key(kEventKeyDown, kKeyPaste);
    EXPECT_EQ(Text(field), "xyz");
}

TEST_F(TextEditTest, PasteRespectsItsCommandAndTheUtf8Setting) {
    auto* field = AddField("name");
    field->SetText("keep");
    Clipboard("");
    Key(kEventKeyDown, kKeyPaste);
    EXPECT_EQ(Text(field), "keep");

    Clipboard("caf\xc3\xa9");
    // With UTF-8 off the whole paste is dropped; it is not reduced to "caf".
    field->SetUtf8(false);
    Key(kEventKeyDown, kKeyPaste);
    EXPECT_EQ(Text(field), "keep");

    // The text is now acceptable, so only the refused paste command can keep the old one.
    field->SetUtf8(true);
    field->answerKind = TTextEdit::kPaste;
    field->answer = false;
    Key(kEventKeyDown, kKeyPaste);
    EXPECT_EQ(Text(field), "keep");
}

TEST_F(TextEditTest, TabMovesTheFocusAroundTheRingSkippingInactiveFields) {
    auto* first = AddField("first", TRect(0, 0, 100, 20));
    auto* second = AddField("second", TRect(0, 30, 100, 50));
    auto* third = AddField("third", TRect(0, 60, 100, 80));
    EXPECT_EQ(first->GetFocusRing(), (std::vector<TTextEdit*>{first, second, third}));
    second->SetFlags(second->GetFlags() & ~TWindow::kEnabled);

    manager->SetFocus(first);
    // Tab moves the focus yet returns false. The disabled second field stays in the ring but is
    // passed over, and from the third the search wraps to the first.
    EXPECT_FALSE(first->OnChar(str(9u)));
    EXPECT_EQ(manager->GetFocus(), third);
    third->OnChar(str(9u));
    EXPECT_EQ(manager->GetFocus(), first);

    // A subclass that takes Tab keeps the focus.
    first->answerKind = TTextEdit::kTab;
    first->answer = true;
    EXPECT_TRUE(first->OnChar(str(9u)));
    EXPECT_EQ(manager->GetFocus(), first);
}

// A player's name may hold the characters of markup: the field keeps and shows them as typed.
TEST_F(TextEditTest, MarkupCharactersAreKeptAndShownAsTyped) {
    auto* field = AddField("name");
    InitFrom(field, "{ x = 10, y = 10, w = 200, h = 30, label = '' }");
    Type("<b>a\\");
    EXPECT_EQ(Text(field), "<b>a\\");
    gNow += 500;
    Key(kEventKeyDown, kKeyLeft);
    // Each "<" and backslash gets a backslash before it, while ">" needs none. The cursor tag
    // stays unescaped, so it works as markup; it stands at 4, one step left of the end.
    EXPECT_EQ(Shown(field), "\\<b>a<cursor>\\\\");
    manager->SetFocus(nullptr);
    field->Update();
    EXPECT_EQ(Shown(field), "\\<b>a\\\\");
}

TEST_F(TextEditTest, AFieldLeavesItsRingWhenDestroyed) {
    auto* first = AddField("first", TRect(0, 0, 100, 20));
    auto* second = AddField("second", TRect(0, 30, 100, 50));
    // The removed field is no longer the dialog's to destroy, so the test deletes it. The fields
    // share a ring of plain pointers, which must drop the dead one.
    dialog->RemoveChild(second);
    delete second;
    EXPECT_EQ(first->GetFocusRing(), (std::vector<TTextEdit*>{first}));
}

TEST_F(TextEditTest, PasswordShowsStarsWithTheBlinkingCursorWhileFocused) {
    auto* field = AddField("secret");
    InitFrom(field, "{ x = 10, y = 10, w = 200, h = 30, label = 'abcd', password = true, length = 12 }");
    EXPECT_EQ(Text(field), "abcd");
    EXPECT_EQ(field->GetLengthLimit(), 12);
    EXPECT_TRUE(field->IsPassword());

    // The first part of every 800 ms hides the mark.
    field->Update();
    EXPECT_EQ(Shown(field), "****");
    gNow += 500;
    Key(kEventKeyDown, kKeyLeft);
    EXPECT_EQ(Shown(field), "***<cursor>*");
    // This is 900 ms after the first update, one full 800 ms period plus 100, so the mark is
    // hidden again.
    gNow += 400;
    field->Update();
    EXPECT_EQ(Shown(field), "****");

    manager->SetFocus(nullptr);
    gNow += 500;
    field->Update();
    EXPECT_EQ(Shown(field), "****");
}

} // namespace
} // namespace TS50::test
