/*
 * Runs a custom text edit field inside a dialog and checks its initial text, typing sounds, enable
 * window and caret. Each test describes its field as a Lua table; AddField turns that into a
 * window style, initialises the field and gives it the focus, so that the key events sent by Type
 * reach it. The sounds are read back from the recorder in the fixture, which keeps one running
 * list for all fields of a test.
 */
#include "core/asset/TAssetManager.h"
#include "core/script/TLuaTable.h"
#include "core/sound/TSound.h"
#include "core/system/TKeyCode.h"
#include "core/window/TCustomTextEdit.h"
#include "core/window/TWindowStyle.h"
#include "tests/core/window/WindowTestSupport.h"
#include "tests/support/TestSounds.h"

#include <lua.hpp>

#include <memory>

namespace TS50::test {
namespace {

class CustomTextEditTest : public WindowTest {
protected:
    void SetUp() override {
        WindowTest::SetUp();
        // The field finds its typing sounds through the asset manager, as the program does.
        assets.SetAssetCreator("ogg", [](const str& request) { return TSound::Get(request, false); });
        for (int i = 1; i <= 4; ++i)
            sounds.Add("audio/sfx/sfx_typing_0" + std::to_string(i) + ".ogg");
        dialog = PushDialog("dialog", TRect(0, 0, 400, 300));
        ok = Add(dialog, "ok", TRect(10, 100, 60, 120));
        L = luaL_newstate();
    }
    void TearDown() override {
        // The Lua state is closed last, because lua_close frees every value that the description
        // tables were read from.
        WindowTest::TearDown();
        lua_close(L);
    }

    // A focused field of the dialog, initialised from a description table written in Lua.
    TCustomTextEdit* AddField(const char* table) {
        auto* field = new TCustomTextEdit();
        dialog->AddChild(field, true);
        // The "return " prefix makes the bare table constructor a complete chunk, whose result
        // stays on the Lua stack for TLuaTable.
        EXPECT_EQ(luaL_dostring(L, (std::string("return ") + table).c_str()), 0);
        TLuaTable description(L);
        field->Init(TWindowStyle(description));
        manager->SetFocus(field);
        return field;
    }
    void Type(const char* text) {
        // The cast keeps a byte above 127 positive where char is signed; without it the key value
        // would be negative.
        for (const char* c = text; *c; ++c)
            Key(kEventChar, static_cast<unsigned char>(*c));
    }

    ProbeModal* dialog = nullptr;
    Probe* ok = nullptr;
    lua_State* L = nullptr;
    TTestSounds sounds;
    TAssetManager assets;
};

TEST_F(CustomTextEditTest, TheInitialTextGoesAtTheFirstKey) {
    auto* field =
        AddField("{ name = 'who', w = 200, h = 30, label = 'Your name', clearinitial = true, length = 20 }");
    EXPECT_EQ(field->GetText(), str("Your name"));
    Type("Al");
    EXPECT_EQ(field->GetText(), str("Al"));
    EXPECT_TRUE(field->IsCleared());
}

TEST_F(CustomTextEditTest, TheInitialTextGoesAtTheFirstMouseRelease) {
    auto* field = AddField("{ w = 200, h = 30, label = 'Your name', clearinitial = true, length = 20 }");
    EXPECT_TRUE(field->OnMouseUp(TPoint(5, 5)));
    EXPECT_EQ(field->GetText(), str(""));
    // Afterwards the text window's own answer counts again: no link was pressed.
    EXPECT_FALSE(field->OnMouseUp(TPoint(5, 5)));

    auto* plain = AddField("{ w = 200, h = 30, label = 'kept', length = 20 }");
    EXPECT_FALSE(plain->OnMouseUp(TPoint(5, 5)));
    EXPECT_EQ(plain->GetText(), str("kept"));
}

TEST_F(CustomTextEditTest, EveryAcceptedCharacterPlaysOneOfTheTypingSoundsInAFixedOrder) {
    auto* first = AddField("{ w = 200, h = 30, length = 3 }");
    Type("abcd"); // the fourth is refused and silent
    const TLog firstSounds = sounds.Played();
    ASSERT_EQ(firstSounds.size(), 3u);
    for (const std::string& name : firstSounds)
        EXPECT_EQ(name.rfind("audio/sfx/sfx_typing_0", 0), 0u) << name;
    // A second field plays the same sequence.
    AddField("{ w = 200, h = 30, length = 3 }");
    Type("xyz");
    TLog secondSounds = sounds.Played();
    // The list still holds the three sounds of the first field, so they are cut off: six entries
    // less three leave those of "xyz". The size assertion above guarantees that there are three to
    // cut.
    secondSounds.erase(secondSounds.begin(), secondSounds.begin() + 3);
    EXPECT_EQ(secondSounds, firstSounds);
    EXPECT_EQ(first->GetText(), str("abc"));
}

TEST_F(CustomTextEditTest, TheEnableWindowFollowsTheTextLength) {
    AddField("{ w = 200, h = 30, enablewindow = 'ok' }");
    // Both flags are taken away by hand first, so finding them set afterwards proves that typing
    // restored them.
    ok->SetFlags(ok->GetFlags() & ~(TWindow::kVisible | TWindow::kEnabled));
    Type("a");
    EXPECT_TRUE(ok->HasFlags(TWindow::kVisible | TWindow::kEnabled));
    // Two characters less one leave a length of 1, which keeps the button on; the second backspace
    // reaches 0 and takes both flags away.
    Type("b");
    Key(kEventChar, kKeyBackspace);
    EXPECT_TRUE(ok->HasFlags(TWindow::kVisible | TWindow::kEnabled));
    Key(kEventChar, kKeyBackspace);
    EXPECT_FALSE(ok->GetFlags() & (TWindow::kVisible | TWindow::kEnabled));
}

TEST_F(CustomTextEditTest, BackspaceRightAfterTheInitialTextIsClearedDeletesNothingElse) {
    auto* field = AddField("{ w = 200, h = 30, label = 'Name', clearinitial = true }");
    // Backspace is itself the first key here, so it clears the label and finds nothing left to
    // delete.
    Key(kEventChar, kKeyBackspace);
    EXPECT_EQ(field->GetText(), str(""));
    EXPECT_EQ(field->GetCaret(), 0);
    Key(kEventKeyDown, kKeyLeft);
    EXPECT_EQ(field->GetCaret(), 0);
}

} // namespace
} // namespace TS50::test
