// The game's program with a scripted user who submits a score three times: it starts exactly as the
// program does, names the first player, and opens a score submission dialog the way the game's
// scripts open a dialog (DisplayDialog, from the script's command queue); nothing in play opens one
// yet. In the dialog it types a name and presses the submit button, three times: the high-score
// server named by "hiscoreserver.txt" answers with a message, then accepts the score, then says
// nothing at all. What the dialog shows, or how it closed, is printed; while the third request
// waits the game must keep drawing: frames come while the dialog says it is connecting. It then
// opens the options from the main menu, leaves them and quits. TS_HTTP_TIMEOUT sets the request
// time-out (milliseconds). A step that never completes ends the program with code 3.
#include "core/files/FilePaths.h"
#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {

// The dialog, as a game script would describe it.
const char kDialogScript[] = R"lua(
local dialogButton = { "buttons/buttonup", "buttons/buttondown", "buttons/buttonrollover" }
function SwitchModes( waiting )
    SetWindowVisible( "submittoserver", not waiting )
    SetWindowVisible( "submitconnect", waiting )
end
MakeDialog{ name = "submitscore",
    Bitmap{ name = "dim", x = 0, y = 0, image = "backgrounds/dialogs/backgroundalpha" },
    Bitmap{ name = "panel", x = 192, y = 134, image = "backgrounds/dialogs/dialogpanel" },
    SubmitWindow{ name = "submitwindow", x = 192, y = 134, w = 640, h = 500,
        Text{ name = "title", x = 40, y = 16, w = 560, h = 56, label = "#Submit your score",
              flags = kHAlignCenter + kVAlignCenter, font = { gFontTitle, 34, gColorCream } },
        Bitmap{ name = "field", x = 130, y = 176, image = "backgrounds/dialogs/textfield" },
        TextEdit{ name = "nameedit", x = 148, y = 182, w = 344, h = 36, length = 16,
                  font = { gFontBody, 28, gColorPlum } },
        Text{ name = "submitconnect", x = 40, y = 240, w = 560, h = 60, label = "#Connecting...",
              flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 24, gColorPlum } },
        Text{ name = "submiterror", x = 40, y = 240, w = 560, h = 100, label = "",
              flags = kHAlignCenter + kVAlignCenter, font = { gFontItalic, 24, gColorPlum } },
        LabelledButton{ name = "submittoserver", x = 220, y = 380, w = 200, h = 60, graphics = dialogButton,
                        text = "ok", default = true,
                        command = function() SubmitToServer( GetLabel( "nameedit" ), "", "", false, false ) end },
        LabelledButton{ name = "submiterrorok", x = 220, y = 380, w = 200, h = 60, graphics = dialogButton,
                        text = "ok", close = true },
    },
}
for _, name in ipairs{ "submittoserver", "submitconnect", "submiterror", "submiterrorok" } do
    SetWindowVisible( name, false )
end
SetFocus( "nameedit" )
)lua";

// Run by the script's main coroutine, which may wait for the dialog to close; it counts the
// dialogs that have ended.
const char kOpenDialog[] = "table.insert( gCommandQueue, function() "
                           "gSubmitResult = DisplayDialog{ 'scripts/popups/submitscore.lua' } or 'nothing'; "
                           "gSubmitsEnded = ( gSubmitsEnded or 0 ) + 1 end ) "
                           "PostMessage( CreateNamedMessage( kGeneric, '' ) )";

enum class Step {
    NewPlayerAsked,
    FirstNameTyped,
    FirstPlayerMade,
    DialogAsked,
    NameTyped,
    Submitted,
    Answered,
    OptionsShown,
    OptionsClosed,
    QuitAsked,
    Done,
};

constexpr int kSubmissions = 3;
// Frames a dialog is left alone before it is clicked, so that it has settled.
constexpr int kSettleFrames = 10;
// The silent server's request ends by the time-out, not at once.
constexpr auto kTimedOut = std::chrono::milliseconds(1000);
// Frames that must come while the dialog says it is connecting. A request that held the game up
// would show that line only from its end to the dialog's next poll (20 ms): one frame, or none.
constexpr int kFramesWhileWaiting = 2;

Step gStep = Step::NewPlayerAsked;
ScriptedUser gUser;
int gSubmission = 0;
int gSettled = 0;
std::chrono::steady_clock::time_point gSubmitted;
// Frames drawn while the current request waited, the dialog saying it is connecting.
int gFramesWaiting = 0;

TWindowScript* Script() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    return manager ? manager->GetScript() : nullptr;
}

TModalWindow* Dialog() {
    return TopNamed("submitscore");
}

// Whether the dialog of the current submission has ended in the script.
bool Ended() {
    return Script()->GetGlobalNumber("gSubmitsEnded") >= gSubmission;
}

void Prepare() {
    RegisterMemoryFile("scripts/popups/submitscore.lua", kDialogScript, sizeof kDialogScript - 1);
    if (const char* timeout = std::getenv("TS_HTTP_TIMEOUT")) SetSetting("httptimeout", timeout);
}

void Drive() {
    const auto now = std::chrono::steady_clock::now();
    switch (gStep) {
    case Step::NewPlayerAsked:
        Prepare();
        if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::FirstPlayerMade;
        break;
    case Step::FirstPlayerMade:
        if (RootOnTop() && Players() == 1) {
            Script()->DoLuaString(kOpenDialog);
            gStep = Step::DialogAsked;
        }
        break;
    case Step::DialogAsked:
        if (ClickOn(Child(Dialog(), "nameedit"))) {
            ScriptedUser::Type("Ada Q");
            gStep = Step::NameTyped;
        }
        break;
    case Step::NameTyped:
        if (TextOf(Child(Dialog(), "nameedit")) == "Ada Q" && ClickOn(Child(Dialog(), "submittoserver"))) {
            ++gSubmission;
            gSubmitted = now;
            gFramesWaiting = 0;
            gStep = Step::Submitted;
        }
        break;
    case Step::Submitted: {
        TWindow* error = Child(Dialog(), "submiterror");
        if (TWindow* connecting = Child(Dialog(), "submitconnect"); connecting && connecting->IsShown())
            ++gFramesWaiting;
        const std::string said = "submission " + std::to_string(gSubmission) + ": ";
        if (error && error->IsShown()) {
            ScriptedUser::Say(said + "the dialog says \"" + TextOf(error) + "\"");
            if (gSubmission == kSubmissions)
                ScriptedUser::Say(gFramesWaiting >= kFramesWhileWaiting && now - gSubmitted > kTimedOut
                                      ? "the game kept drawing while it waited"
                                      : "the game stalled while it waited (" +
                                            std::to_string(gFramesWaiting) + " frames)");
            ClickOn(Child(Dialog(), "submiterrorok"));
            gStep = Step::Answered;
        } else if (!Dialog() && RootOnTop() && Ended()) {
            ScriptedUser::Say(said + "the dialog closed with \"" +
                              Script()->GetGlobalString("gSubmitResult").CStr() + "\"");
            gStep = Step::Answered;
        }
        break;
    }
    case Step::Answered:
        // The menu is used once the dialog's opener has ended.
        if (!Dialog() && RootOnTop() && Ended()) {
            if (gSubmission < kSubmissions) {
                Script()->DoLuaString(kOpenDialog);
                gStep = Step::DialogAsked;
            } else if (ClickOn(Child(RootOnTop(), "options"))) {
                gSettled = 0;
                gStep = Step::OptionsShown;
            }
        }
        break;
    case Step::OptionsShown:
        if (TModalWindow* options = TopNamed("options");
            options && ++gSettled >= kSettleFrames && ClickOn(Child(options, "done")))
            gStep = Step::OptionsClosed;
        break;
    case Step::OptionsClosed:
        if (RootOnTop()) {
            ScriptedUser::Say("the options opened and closed");
            gStep = Step::QuitAsked;
        }
        break;
    case Step::QuitAsked:
        if (TModalWindow* root = RootOnTop(); root && ClickOn(Child(root, "quit"))) gStep = Step::Done;
        break;
    case Step::Done:
        if (TModalWindow* popup = TopNamed("popupyesnobox")) ClickOn(Child(popup, "yes"));
        return;
    }
    if (gUser.Stuck(static_cast<int>(gStep))) gStep = Step::Done;
}

} // namespace

int main(int argc, char** argv) {
    return RunDrivenShell(argc, argv, &Drive);
}
