// The game's program on an X display larger than the game, with a scripted user who plays through
// the picture as it is shown: it starts exactly as the program does (full screen, which shows the
// game scaled to fill the display's width, centred), names the first player, switches the
// letterbox on and reads the screen into the PNG named by TS_FULL_SCREEN_FRAME. It opens "Options"
// with a click, switches to a window with the full-screen box, leaves with "Done" and reads the
// screen again into TS_WINDOW_FRAME; it opens "Credits" with a click, goes "Back" and quits through
// the main menu's question. Every click is pushed at the window's point over the game's point,
// worked out from the display's size alone. What it sees is printed on standard output, one line
// per step; a step that never completes ends the program with code 3.
#include "core/base/TClassId.h"
#include "core/system/TPlatform.h"
#include "core/window/TButton.h"
#include "core/window/TModalWindow.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScreenGrab.h"
#include "tests/game/driver/ScriptedUser.h"

#include <SDL.h>

#include <algorithm>
#include <cstdlib>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    NewPlayerAsked,
    FirstNameTyped,
    FirstPlayerMade,
    FullScreenSettled,
    OptionsShown,
    WindowShown,
    WindowSettled,
    CreditsShown,
    BackInTheMenu,
    QuitAsked,
    Done,
};

// Frames left alone before the screen is read: the display change and the last click have settled
// and the frame shown is one drawn after them.
constexpr int kSettleFrames = 20;

Step gStep = Step::NewPlayerAsked;
ScriptedUser gUser;
int gSettled = 0;

// Counts frames once the state is reached; then reads the screen into the file the variable names.
bool Settled(const char* variable, const char* what) {
    if (gSettled++ == 0) ScriptedUser::Move(40, 740); // away from every control
    if (gSettled < kSettleFrames) return false;
    const char* path = std::getenv(variable);
    if (path)
        ScriptedUser::Say(GrabScreen(path) ? std::string(what) + " captured" : "cannot read the screen");
    gSettled = 0;
    return true;
}

void Drive() {
    PlaceGameOnDisplay();
    switch (gStep) {
    case Step::NewPlayerAsked:
        if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::FirstPlayerMade;
        break;
    case Step::FirstPlayerMade:
        if (TModalWindow* root = RootOnTop();
            root && Players() == 1 && !TextOf(Child(root, "welcome")).empty()) {
            ScriptedUser::Say("main menu greets: " + TextOf(Child(root, "welcome")));
            TPlatform::PeekInstance()->SetLetterbox(true);
            ScriptedUser::Say(FullScreen() ? "full screen, letterboxed" : "not full screen");
            gStep = Step::FullScreenSettled;
        }
        break;
    case Step::FullScreenSettled:
        if (Settled("TS_FULL_SCREEN_FRAME", "full screen") && ClickOn(Child(RootOnTop(), "options")))
            gStep = Step::OptionsShown;
        break;
    case Step::OptionsShown:
        if (TModalWindow* options = TopNamed("options")) {
            ScriptedUser::Say("options opened by a click");
            ClickOn(Child(options, "fullscreen"));
            gStep = Step::WindowShown;
        }
        break;
    case Step::WindowShown:
        if (TModalWindow* options = TopNamed("options"); options && !FullScreen()) {
            auto* box = CheckedCast<TButton>(Child(options, "fullscreen"));
            ScriptedUser::Say(std::string("in a window, box ") + (box && box->IsOn() ? "on" : "off"));
            ClickOn(Child(options, "done"));
            gStep = Step::WindowSettled;
        }
        break;
    case Step::WindowSettled:
        if (RootOnTop() && Settled("TS_WINDOW_FRAME", "window") && ClickOn(Child(RootOnTop(), "credits")))
            gStep = Step::CreditsShown;
        break;
    case Step::CreditsShown:
        if (TModalWindow* credits = TopNamed("credits")) {
            ScriptedUser::Say("credits opened by a click");
            ClickOn(Child(credits, "back"));
            gStep = Step::BackInTheMenu;
        }
        break;
    case Step::BackInTheMenu:
        if (TModalWindow* root = RootOnTop()) {
            ClickOn(Child(root, "quit"));
            gStep = Step::QuitAsked;
        }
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
