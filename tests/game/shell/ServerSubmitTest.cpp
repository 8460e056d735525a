// The submission dialog: what it hands the high-score client, how it polls the request and shows a
// failure or closes on success, and the submit button that shows only while a field holds text.
#include "ShellTestSupport.h"

#include "core/system/TEvent.h"
#include "core/window/TText.h"
#include "game/shell/TServerSubmit.h"

#include <chrono>
#include <deque>
#include <thread>

namespace TS50::test {
namespace {

// A client whose request answers the statuses it is given, one per poll, and then the last again.
class ScriptedHiscores : public THvHiscores {
public:
    bool Submit(const str& name, const str& password, bool remember, int mode) override {
        submitted.push_back(std::string(name.CStr()) + "/" + password.CStr() + "/" +
                            (remember ? "keep" : "forget") + "/" + std::to_string(mode));
        return true;
    }
    int CheckRequest(str& text, bool& qualified) override {
        ++polls;
        const int status = statuses.size() > 1 ? statuses.front() : statuses.back();
        if (statuses.size() > 1) statuses.pop_front();
        text = message;
        qualified = qualifies;
        return status;
    }
    bool GetSavedLogin(str& account, str& password) override {
        if (savedAccount.empty()) return false;
        account = savedAccount.c_str();
        password = savedPassword.c_str();
        return true;
    }

    std::vector<std::string> submitted;
    std::deque<int> statuses{kWaiting};
    str message;
    bool qualifies = false;
    int polls = 0;
    std::string savedAccount, savedPassword;
};

class ServerSubmitTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        manager->RegisterWindowType("SubmitWindow", &TServerSubmit::Create);
    }

    // The settings object with the given client (the stock one when null) and one player, and the
    // dialog on top.
    void Open(std::unique_ptr<THvHiscores> client) {
        settings = new TSettings(std::move(client));
        settings->CreateNewUser("Ada");
        script->DoLuaString("function SwitchModes( waiting ) gWaiting = waiting end");
        ASSERT_EQ(script->DoLuaString("PushModal('submit') MakeDialog{ SubmitWindow{ name='submitwindow', "
                                      "w=600, h=400,"
                                      "TextEdit{ name='nameedit', w=200, h=30 },"
                                      "TextEdit{ name='accountedit', y=40, w=200, h=30 },"
                                      "Button{ name='submittoserver', y=100, w=100, h=40 },"
                                      "Text{ name='submiterror', y=150, w=400, h=40, label='' },"
                                      "Text{ name='submitconnect', y=200, w=400, h=40, label='Connecting' },"
                                      "Button{ name='submiterrorok', y=250, w=100, h=40 } } }"),
                  0)
            << traceLog.Text();
        dialog = Find("submitwindow");
        ASSERT_NE(dialog, nullptr);
        Find("submiterror")->SetShown(false);
        Find("submiterrorok")->SetShown(false);
    }
    ScriptedHiscores* OpenScripted() {
        auto client = std::make_unique<ScriptedHiscores>();
        ScriptedHiscores* scripted = client.get();
        Open(std::move(client));
        return scripted;
    }
    TWindow* Find(const char* name) {
        TModalWindow* top = manager->GetTopModal();
        return top ? top->FindChildWindow(name, -1) : nullptr;
    }
    std::string TextOf(const char* name) { return CheckedCast<TText>(Find(name))->GetText().CStr(); }
    void Event(int kind, int x, int y, int value = 0) {
        TEvent event;
        event.kind = kind;
        event.x = x;
        event.y = y;
        event.value = value;
        manager->HandleEvent(event);
    }
    // A click into an edit field, then the characters typed (8 is Backspace).
    void Type(int y, const std::vector<unsigned>& characters) {
        Event(kEventMouseDown, 10, y + 10);
        Event(kEventMouseUp, 10, y + 10);
        for (unsigned c : characters)
            Event(kEventChar, 0, 0, static_cast<int>(c));
    }

    TWindow* dialog = nullptr;
};

TEST_F(ServerSubmitTest, ANameWithoutAccountIsRememberedAndSubmittedWithoutPassword) {
    ScriptedHiscores* client = OpenScripted();
    Lua("SubmitToServer('Opal O\\'Neil', '', 'ignored', true, false)");
    Lua("SubmitToServer('Opal', '', '', false, true)");
    EXPECT_EQ(client->submitted, (std::vector<std::string>{"Opal O'Neil//forget/-1", "Opal//forget/2"}));
    EXPECT_STREQ(Prefs().GetString("_anonusername", "", 0).CStr(), "Opal");
    EXPECT_EQ(Lua("result = tostring(gWaiting)"), "true");
}

TEST_F(ServerSubmitTest, AnAccountGoesWithItsPasswordOrItsSavedOne) {
    ScriptedHiscores* client = OpenScripted();
    client->savedAccount = "ada@shop";
    client->savedPassword = "s3cret";
    Lua("SubmitToServer('Ada', 'ada@shop', 'typed', false, false)");
    Lua("SubmitToServer('Ada', 'ada@shop', '', true, false)");  // the saved login
    Lua("SubmitToServer('Ada', 'bo@shop', '', true, false)");   // not the saved account
    Lua("SubmitToServer('Ada', 'ada@shop', '', false, false)"); // not asked to use it
    EXPECT_EQ(client->submitted,
              (std::vector<std::string>{"ada@shop/typed/forget/-1", "ada@shop/s3cret/keep/-1",
                                        "bo@shop//keep/-1", "ada@shop//forget/-1"}));
    // No name without account was submitted: nothing is remembered.
    EXPECT_STREQ(Prefs().GetString("_anonusername", "none", 0).CStr(), "none");
}

TEST_F(ServerSubmitTest, AFailureShowsTheClientsMessageAndStopsPolling) {
    ScriptedHiscores* client = OpenScripted();
    client->statuses = {THvHiscores::kWaiting, THvHiscores::kWaiting, THvHiscores::kFailed};
    client->message = "No answer from the high-score server.";
    Lua("SubmitToServer('Ada', '', '', false, false)");
    EXPECT_TRUE(dialog->Update());
    EXPECT_TRUE(dialog->Update());
    EXPECT_FALSE(dialog->Update());
    EXPECT_TRUE(Find("submiterror")->IsShown());
    EXPECT_EQ(TextOf("submiterror"), "No answer from the high-score server.");
    EXPECT_FALSE(Find("submitconnect")->IsShown());
    EXPECT_TRUE(Find("submiterrorok")->IsShown());
    EXPECT_EQ(manager->GetTopModal()->GetName(), str("submit"));
}

TEST_F(ServerSubmitTest, SuccessTellsTheScriptsAndClosesTheDialog) {
    for (bool qualifies : {true, false}) {
        ScriptedHiscores* client = OpenScripted();
        client->statuses = {THvHiscores::kDone};
        client->qualifies = qualifies;
        Lua("SubmitToServer('Ada', '', '', false, false)");
        EXPECT_FALSE(dialog->Update());
        EXPECT_EQ(Lua("result = gReturnValue"), qualifies ? "qualified" : "success");
        manager->Idle();
        EXPECT_EQ(manager->GetTopModal(), screen);
        TSettings::Destroy();
    }
}

TEST_F(ServerSubmitTest, TheStockClientsErrorShowsThroughThePollingTask) {
    Open(nullptr);
    Lua("SubmitToServer('Ada', '', '', false, false)");
    // The dialog's task polls on the dialog's clock, which the test moves; the client answers on its
    // own thread within its time-out (the minute's cap only ends a hung run).
    for (int pass = 0; pass < 12000 && !Find("submiterror")->IsShown(); ++pass) {
        manager->Idle();
        AdvanceTime(5);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    ASSERT_TRUE(Find("submiterror")->IsShown()) << traceLog.Text();
    str expected;
    bool qualified = false;
    EXPECT_EQ(settings->GetHiscores()->CheckRequest(expected, qualified), THvHiscores::kFailed);
    EXPECT_FALSE(expected.IsEmpty());
    EXPECT_EQ(TextOf("submiterror"), expected.CStr());
}

TEST_F(ServerSubmitTest, TheSubmitButtonShowsOnlyWhileAFieldHoldsText) {
    OpenScripted();
    TWindow* submit = Find("submittoserver");
    Type(0, {'A'}); // the name field
    EXPECT_TRUE(submit->IsShown());
    Type(0, {8});
    EXPECT_FALSE(submit->IsShown());
    Type(40, {'b', 'o'}); // the account field
    EXPECT_TRUE(submit->IsShown());
    Type(40, {8});
    EXPECT_TRUE(submit->IsShown());
    Type(40, {8});
    EXPECT_FALSE(submit->IsShown());
}

} // namespace
} // namespace TS50::test
