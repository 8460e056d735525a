// The game's program with a scripted user who starts it on a preferences file that the test damaged
// and that holds players: it reads the message about the file and closes it with "OK", reads the main
// menu's greeting, presses "Play", reads which doors of the venue map are open, opens level 1 through
// its door (the loading dialog then opens and closes), sees level 1 open and quits through the
// question Escape asks. What it sees is printed on standard output, one line per step; a step that
// never completes ends the program with code 3.
#include "core/window/TModalWindow.h"
#include "core/window/TWindow.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"

#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step { Told, MenuShown, MapShown, LoadingShown, LevelShown, QuitAsked, Done };

Step gStep = Step::Told;
ScriptedUser gUser;

void Drive() {
    switch (gStep) {
    case Step::Told:
        if (TModalWindow* popup = TopNamed("popupokbox"); popup && ClickOn(Child(popup, "ok"))) {
            ScriptedUser::Say("told: " + TextOf(Child(popup, "message")));
            gStep = Step::MenuShown;
        }
        break;
    case Step::MenuShown:
        if (TModalWindow* root = RootOnTop(); root && Child(root, "mainmenu")) {
            TWindow* welcome = Child(root, "welcome");
            ScriptedUser::Say("main menu greets: " +
                              (welcome && welcome->IsShown() ? ShownOf(welcome) : std::string("nobody")));
            if (ClickOn(Child(root, "play"))) gStep = Step::MapShown;
        }
        break;
    case Step::MapShown:
        if (TModalWindow* root = RootOnTop(); root && Child(root, "metamap")) {
            ScriptedUser::Say("venue map shown: " + DoorsOf(root));
            if (ClickOn(Child(root, "1"))) gStep = Step::LoadingShown;
        }
        break;
    case Step::LoadingShown:
        if (TopNamed("dialogload")) {
            ScriptedUser::Say("loading shown");
            gStep = Step::LevelShown;
        }
        break;
    case Step::LevelShown:
        if (EscapeFromLevel(1)) gStep = Step::QuitAsked;
        break;
    case Step::QuitAsked:
        if (QuitAnswered()) gStep = Step::Done;
        break;
    case Step::Done:
        return;
    }
    if (gUser.Stuck(static_cast<int>(gStep))) gStep = Step::Done;
}
} // namespace

int main(int argc, char** argv) {
    return RunDrivenShell(argc, argv, &Drive);
}
