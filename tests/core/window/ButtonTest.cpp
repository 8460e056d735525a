#include "core/files/FilePaths.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/system/TKeyCode.h"
#include "core/system/TTraceLog.h"
#include "core/window/TButton.h"
#include "core/window/TMessage.h"
#include "core/window/TModalWindow.h"
#include "core/window/TTextEdit.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowSpider.h"
#include "platform/posix/TPosixFileSystem.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace TS50::test {
namespace {

using TLog = std::vector<std::string>;

// A sound that logs "play:<name>" each time it is played.
class RecordingSound : public TSound {
public:
    RecordingSound(const str& name, TLog* log) : m_name(name.CStr()), m_log(log) {}
    std::shared_ptr<TSoundInstance> Play(bool, float) override {
        m_log->push_back("play:" + m_name);
        return std::make_shared<TSoundInstance>();
    }

private:
    std::string m_name;
    TLog* m_log;
};

// A window manager with a 640 x 480 screen, the window script with "Button" and "TextEdit"
// registered, and a 300 x 200 dialog at (100, 100) whose windows are made from Lua.
class ButtonTest : public ::testing::Test {
protected:
    void SetUp() override {
        TPosixFileSystem::InstallDefault();
        const char* home = std::getenv("XDG_DATA_HOME");
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        m_folder = std::filesystem::path(home ? home : "/tmp") / "button-test" /
                   (std::string(info->test_suite_name()) + "." + info->name());
        std::filesystem::create_directories(m_folder);
        SetFolderRoots(str(m_folder.c_str()), str(m_folder.c_str()), str(m_folder.c_str()));
        SetLogFolder((m_folder / "log").c_str());
        TSound::SetSource(
            [this](const str& name) { return std::make_shared<RecordingSound>(name, &sounds); });
        TWindowManager::SetSwallowNextChar(false);

        manager = new TWindowManager();
        screen = new TModalWindow();
        screen->SetName("screen");
        screen->SetSize(640, 480);
        manager->SetScreenWindow(screen);
        script = new TWindowScript();
        manager->SetScript(script);
        script->RegisterWindowType("Button", &TButton::Create);
        script->RegisterWindowType("TextEdit", &TTextEdit::Create);

        dialog = new TModalWindow();
        dialog->SetName("dialog");
        dialog->MoveTo(100, 100);
        dialog->SetSize(300, 200);
        manager->PushModal(dialog);
    }
    void TearDown() override {
        delete manager; // the windows go first: button commands hold Lua values
        delete script;
        TSound::SetSource(nullptr);
        SetLogFolder(nullptr);
    }

    void Build(const char* description) { manager->RunScriptInWindow(dialog, description); }
    TButton* ButtonNamed(const char* name) { return CheckedCast<TButton>(dialog->FindChildWindow(name, -1)); }

    void Send(int kind, int x = 0, int y = 0, int value = 0, int modifiers = 0) {
        TEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.value = value;
        event.modifiers = modifiers;
        manager->HandleEvent(event);
    }
    void ClickAt(int x, int y) {
        Send(kEventMouseMove, x, y);
        Send(kEventMouseDown, x, y);
        Send(kEventMouseUp, x, y);
    }

    // The messages that reached the script, as "kind:command", in arrival order.
    std::string ScriptMessages() {
        script->DoLuaString(
            "local out = {} "
            "for _, m in ipairs(gMessageQueue) do out[#out + 1] = m.type .. ':' .. m.name end "
            "gOut = table.concat(out, ',')");
        return script->GetGlobalString("gOut").CStr();
    }
    std::string Global(const char* name) { return script->GetGlobalString(name).CStr(); }
    // The names of the shown children of a window (its layer's pictures), oldest first.
    static std::string ShownChildren(TWindow* window) {
        struct Names : TWindowSpider {
            bool Process(TWindow* child) override {
                if (child->IsShown()) text += std::string(text.empty() ? "" : ",") + child->GetName().CStr();
                return true;
            }
            std::string text;
        } names;
        window->Walk(names, true);
        return names.text;
    }

    TWindowManager* manager = nullptr;
    TWindowScript* script = nullptr;
    TModalWindow* screen = nullptr;
    TModalWindow* dialog = nullptr;
    TLog sounds;
    std::filesystem::path m_folder;
};

TEST_F(ButtonTest, ADialogDrivenByInputGivesTheExpectedMessagesAndReturnValue) {
    Build("MakeDialog{"
          "  Button{ name = 'ok', x = 10, y = 10, w = 40, h = 20, default = true, close = true,"
          "          sound = 'click.ogg', rolloversound = 'over.ogg',"
          "          graphics = { 'ok-normal.png', 'ok-pressed.png', 'ok-hover.png' } },"
          "  Button{ name = 'cancel', x = 60, y = 10, w = 40, h = 20, cancel = true, close = true },"
          "  BeginGroup(),"
          "  Button{ name = 'small', x = 10, y = 40, w = 20, h = 20, type = kRadio, on = true },"
          "  Button{ name = 'large', x = 40, y = 40, w = 20, h = 20, type = kRadio, sound = 'tick.ogg' },"
          "  Button{ name = 'mute', x = 70, y = 40, w = 20, h = 20, type = kToggle,"
          "          command = function() gCommandFor = GetButtonName() end },"
          "  TextEdit{ name = 'player', x = 10, y = 70, w = 100, h = 20, length = 5, ignore = '<>' },"
          "}");
    TButton* ok = ButtonNamed("ok");
    TButton* small = ButtonNamed("small");
    TButton* large = ButtonNamed("large");
    TButton* mute = ButtonNamed("mute");
    auto* player = CheckedCast<TTextEdit>(dialog->FindChildWindow("player", -1));
    ASSERT_TRUE(ok && small && large && mute && player);
    EXPECT_TRUE(small->IsOn());
    EXPECT_EQ(ShownChildren(ok), "image0");

    // The left half of "ok" is a hole in its mask.
    std::vector<uint32_t> mask(4 * 2, 0xffffffffu);
    mask[0] = mask[1] = mask[4] = mask[5] = 0xff101010u;
    ok->GetMask().Assign(mask, 4, 2);

    const std::string tag = dialog->GetTag().CStr();
    Send(kEventMouseMove, 140, 115); // over the solid half of "ok"
    EXPECT_EQ(ok->GetState(), TButton::kHover);
    EXPECT_EQ(ShownChildren(ok), "image2");
    Send(kEventMouseDown, 112, 115); // the hole: no press
    EXPECT_EQ(ok->GetState(), TButton::kNormal);
    Send(kEventMouseUp, 112, 115);

    ClickAt(145, 145); // "large" joins the group
    ClickAt(175, 145); // "mute" runs its command and toggles
    ClickAt(120, 175); // the edit field takes the focus
    for (const char* c = "Ann<"; *c; ++c)
        Send(kEventChar, 0, 0, *c);
    Send(kEventChar, 0, 0, kKeyEnter); // the field refuses Enter: the default button takes it

    EXPECT_FALSE(small->IsOn());
    EXPECT_TRUE(large->IsOn());
    EXPECT_TRUE(mute->IsOn());
    EXPECT_EQ(player->GetText(), str("Ann"));
    EXPECT_EQ(sounds, (TLog{"play:over.ogg?inmemory", "play:tick.ogg?inmemory"}));

    manager->DestroyPendingWindows(); // the closed dialog goes, and says so
    manager->ProcessMessages();
    EXPECT_EQ(manager->GetTopModal(), screen);
    EXPECT_EQ(ScriptMessages(),
              "3:large,8:LuaAction:mute,3:mute,4:mouse:up,7:player,7:player,7:player,7:player,"
              "2:,3:ok,6:" +
                  tag);
    EXPECT_EQ(Global("gReturnValue"), "ok");

    // The queued command asks which button ran it.
    script->DoLuaString("for _, command in ipairs(gCommandQueue) do command() end");
    EXPECT_EQ(Global("gCommandFor"), "mute");
}

} // namespace
} // namespace TS50::test
