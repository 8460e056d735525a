/*
 * Draws one frame with the Lua console closed and one after F4 has opened it, and looks for the
 * panel among the vertices the recording device received. Cheat mode has to be set before the
 * console's Open, and the script must be with the manager by then.
 */
#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TEvent.h"
#include "core/system/TKeyCode.h"
#include "core/window/TLuaConsole.h"
#include "core/window/TTextEdit.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/window/FrameTestSupport.h"

#include <algorithm>
#include <vector>

namespace TS50::test {
namespace {

// A 640 x 480 frame over the recording device with the window script.
class LuaConsoleDrawTest : public FrameTest {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        FrameTest::SetUp();
        script = new TWindowScript();
        manager->SetScript(script);
        script->RegisterWindowType("TextEdit", &TTextEdit::Create);
    }
    void TearDown() override {
        // The setting outlives the fixture, so it is put back for the tests that follow.
        SetSetting("cheatmode", "0");
        // The window script is one of the platform's tasks: the platform's shutdown deletes it.
        FrameTest::TearDown();
    }

    std::vector<T2dVertex> AllVertices() { return FrameVertices(); }

    TWindowScript* script = nullptr;
};

TEST_F(LuaConsoleDrawTest, TheOpenConsoleDrawsAHalfTransparentBlackPanelOverTheGame) {
    SetSetting("cheatmode", "1");
    TLuaConsole console;
    console.Open(640, 480);
    // Half of 255 is 127.5, so alpha 0x7f and 0x80 both count, whichever way it was rounded.
    const auto isPanel = [](const T2dVertex& v) {
        return (v.color & 0xffffffu) == 0 && (v.color >> 24) >= 0x7f && (v.color >> 24) <= 0x80;
    };
    // The closed frame must hold no such vertex, or the matches found later would prove nothing
    // about the console.
    std::vector<T2dVertex> closed = AllVertices();
    EXPECT_EQ(std::count_if(closed.begin(), closed.end(), isPanel), 0);

    TEvent f4;
    f4.kind = kEventKeyDown;
    f4.value = kKeyF1 + 3;
    ASSERT_TRUE(console.HandleEvent(f4));
    std::vector<T2dVertex> open = AllVertices();
    ASSERT_GE(std::count_if(open.begin(), open.end(), isPanel), 4);
    float right = 0, bottom = 0;
    for (const T2dVertex& v : open)
        if (isPanel(v)) right = std::max(right, v.x), bottom = std::max(bottom, v.y);
    EXPECT_EQ(right, 640.0f);
    EXPECT_EQ(bottom, 480.0f);
}

} // namespace
} // namespace TS50::test
