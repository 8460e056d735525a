// The game's program with a scripted user: it starts exactly as the program does, then, from the
// update callback, plays a short session through SDL input: it reads the message that the saved
// players could not be read (the test damaged their file) and closes it with "OK"; in the dialog the
// game opens without players it presses Escape, answers "No" to the question and types the first player's
// name without clicking the field again; it answers "No" to the question Escape asks in the main menu after a
// press on empty space dragged onto "Yes" was no answer, opens the player choice, adds a second and a third
// player there, deletes the third after its question and selects the first again, opens the shop (level 1's
// door on the venue map, then the loading dialog loads the general assets and venue 1's, and closes), sees
// level 1 open and quits through the question Escape asks. What it sees is printed on standard output, one
// line per step; a step that never completes ends the program with code 3. With TS_GAME_FRAME set, the main
// menu's first frame after the first player was made is written to that PNG file; the glitter over the game's
// name is then seen to shine.
#include "core/base/TClassId.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "core/window/TButton.h"
#include "core/window/TModalWindow.h"
#include "core/window/TText.h"
#include "core/window/TWindowManager.h"
#include "game/fx/TFxSprite.h"
#include "game/shell/TMainMenu.h"
#include "game/shell/TSettings.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"

#include <cstdlib>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    PlayersUnreadable,
    NewPlayerAsked,
    QuitAskedOverTheName,
    NameAskedAgain,
    FirstNameTyped,
    FirstPlayerMade,
    MenuCaptured,
    GlitterShines,
    EscapeAsked,
    DraggedOntoYes,
    EscapeAnswered,
    ChoiceShown,
    SecondNameAsked,
    SecondNameTyped,
    SecondPlayerMade,
    ThirdNameAsked,
    ThirdNameTyped,
    ThirdPlayerMade,
    DeleteAsked,
    ThirdPlayerDeleted,
    FirstPlayerChosen,
    FirstPlayerSelected,
    MapShown,
    LoadingShown,
    LoadingClosed,
    LevelShown,
    QuitAsked,
    Done,
};

// The players' names hold the characters of the texts' markup: they show as typed.
const std::string kFirst = "<Ada> \\o/", kSecond = "Bo", kThird = "<Cy>";

Step gStep = Step::PlayersUnreadable;
ScriptedUser gUser;
FrameCapture gCapture;

std::string PlayerList(TWindow* dialog) {
    std::string list;
    for (const char* slot : {"button0", "button1", "button2", "button3"})
        if (TWindow* button = Child(dialog, slot); button && button->IsShown())
            list += (list.empty() ? "" : ", ") + LabelOf(button);
    return list;
}

void Drive() {
    switch (gStep) {
    case Step::PlayersUnreadable:
        if (TModalWindow* popup = TopNamed("popupokbox"); popup && ClickOn(Child(popup, "ok"))) {
            ScriptedUser::Say("told: " + TextOf(Child(popup, "message")));
            gStep = Step::NewPlayerAsked;
        }
        break;
    case Step::NewPlayerAsked:
        if (TopNamed("newplayer")) {
            ScriptedUser::Say("new player asked");
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
            gStep = Step::QuitAskedOverTheName;
        }
        break;
    case Step::QuitAskedOverTheName:
        if (TModalWindow* popup = TopNamed("popupyesnobox"); popup && ClickOn(Child(popup, "no"))) {
            ScriptedUser::Say("quit asked over the name: " + TextOf(Child(popup, "question")));
            gStep = Step::NameAskedAgain;
        }
        break;
    case Step::NameAskedAgain:
        // The field had the keyboard before the question: typing reaches it without a click.
        if (TopNamed("newplayer")) {
            ScriptedUser::Type(kFirst.c_str());
            gStep = Step::FirstNameTyped;
        }
        break;
    case Step::FirstNameTyped:
        if (NameTyped(kFirst.c_str())) gStep = Step::FirstPlayerMade;
        break;
    case Step::FirstPlayerMade: {
        TModalWindow* root = RootOnTop();
        const std::string greeting = ShownOf(Child(root, "welcome"));
        if (root && Players() == 1 && !greeting.empty()) {
            ScriptedUser::Say("main menu greets: " + greeting);
            const char* path = std::getenv("TS_GAME_FRAME");
            if (path && !gCapture.Start(1024, 768)) ScriptedUser::Say("capture: texture refused");
            gStep = Step::MenuCaptured;
        }
        break;
    }
    case Step::MenuCaptured: {
        const char* path = std::getenv("TS_GAME_FRAME");
        bool written = false;
        if (path && !gCapture.Poll(path, written)) break;
        if (path) ScriptedUser::Say(written ? "captured" : "capture: cannot write the frame");
        gStep = Step::GlitterShines;
        break;
    }
    case Step::GlitterShines: {
        auto* menu = CheckedCast<TMainMenu>(Child(RootOnTop(), "mainmenu"));
        if (menu && menu->GetEffect() && menu->GetEffect()->GetSystem().GetCollection().GetLiveCount() > 0) {
            ScriptedUser::Say("the glitter shines");
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
            gStep = Step::EscapeAsked;
        }
        break;
    }
    case Step::EscapeAsked: {
        // The question stays open: the key's own character does not answer it.
        static int framesOpen = 0;
        TModalWindow* popup = TopNamed("popupyesnobox");
        framesOpen = popup ? framesOpen + 1 : 0;
        if (framesOpen > 30) {
            ScriptedUser::Say("quit asked by Escape");
            // A press on the dimmed menu, away from the card, dragged onto "Yes" and released there.
            int x = 0, y = 0;
            CentreOf(Child(popup, "yes"), x, y);
            ScriptedUser::Drag(100, 600, x, y);
            framesOpen = 0;
            gStep = Step::DraggedOntoYes;
        }
        break;
    }
    case Step::DraggedOntoYes: {
        // A release over a button that never saw the press is no click: the question stays.
        static int framesOpen = 0;
        TModalWindow* popup = TopNamed("popupyesnobox");
        framesOpen = popup ? framesOpen + 1 : 0;
        if (framesOpen > 30) {
            ScriptedUser::Say("a press dragged onto yes leaves the question open");
            ClickOn(Child(popup, "no"));
            gStep = Step::EscapeAnswered;
        }
        break;
    }
    case Step::EscapeAnswered:
        if (RootOnTop()) {
            ScriptedUser::Say("back in the menu");
            ClickOn(Child(RootOnTop(), "changeplayer"));
            gStep = Step::ChoiceShown;
        }
        break;
    case Step::ChoiceShown:
        if (TModalWindow* dialog = TopNamed("chooseplayer"); dialog && ClickOn(Child(dialog, "new"))) {
            ScriptedUser::Say("players: " + PlayerList(dialog));
            gStep = Step::SecondNameAsked;
        }
        break;
    case Step::SecondNameAsked:
        if (TypeName(kSecond.c_str())) gStep = Step::SecondNameTyped;
        break;
    case Step::SecondNameTyped:
        if (NameTyped(kSecond.c_str())) gStep = Step::SecondPlayerMade;
        break;
    case Step::SecondPlayerMade: {
        TModalWindow* dialog = TopNamed("chooseplayer");
        if (dialog && Players() == 2 && PlayerList(dialog) == kFirst + ", " + kSecond &&
            ClickOn(Child(dialog, "new"))) {
            ScriptedUser::Say("players: " + PlayerList(dialog) + "; current " +
                              std::to_string(CurrentPlayer()));
            gStep = Step::ThirdNameAsked;
        }
        break;
    }
    case Step::ThirdNameAsked:
        if (TypeName(kThird.c_str())) gStep = Step::ThirdNameTyped;
        break;
    case Step::ThirdNameTyped:
        if (NameTyped(kThird.c_str())) gStep = Step::ThirdPlayerMade;
        break;
    case Step::ThirdPlayerMade: {
        // The new player is the one selected: "Delete" asks about them.
        TModalWindow* dialog = TopNamed("chooseplayer");
        if (dialog && PlayerList(dialog) == kFirst + ", " + kSecond + ", " + kThird &&
            ClickOn(Child(dialog, "delete")))
            gStep = Step::DeleteAsked;
        break;
    }
    case Step::DeleteAsked:
        if (TModalWindow* popup = TopNamed("popupyesnobox"); popup && ClickOn(Child(popup, "yes"))) {
            ScriptedUser::Say("delete asked: " + ShownOf(Child(popup, "question")));
            gStep = Step::ThirdPlayerDeleted;
        }
        break;
    case Step::ThirdPlayerDeleted: {
        TModalWindow* dialog = TopNamed("chooseplayer");
        if (dialog && Players() == 2 && PlayerList(dialog) == kFirst + ", " + kSecond &&
            ClickOn(Child(dialog, "button0"))) {
            ScriptedUser::Say("players: " + PlayerList(dialog) + "; current " +
                              std::to_string(CurrentPlayer()));
            gStep = Step::FirstPlayerChosen;
        }
        break;
    }
    case Step::FirstPlayerChosen: {
        TModalWindow* dialog = TopNamed("chooseplayer");
        auto* first = CheckedCast<TButton>(Child(dialog, "button0"));
        if (first && first->IsOn() && ClickOn(Child(dialog, "select"))) gStep = Step::FirstPlayerSelected;
        break;
    }
    case Step::FirstPlayerSelected: {
        TModalWindow* root = RootOnTop();
        if (root && CurrentPlayer() == 0) {
            ScriptedUser::Say("current player: " + ShownOf(Child(root, "welcome")));
            ClickOn(Child(root, "play"));
            gStep = Step::MapShown;
        }
        break;
    }
    case Step::MapShown:
        if (TModalWindow* root = RootOnTop(); root && Child(root, "metamap") && ClickOn(Child(root, "1"))) {
            ScriptedUser::Say("venue map shown");
            gStep = Step::LoadingShown;
        }
        break;
    case Step::LoadingShown:
        if (TopNamed("dialogload")) {
            ScriptedUser::Say("loading shown");
            gStep = Step::LoadingClosed;
        }
        break;
    case Step::LoadingClosed:
        if (!TopNamed("dialogload")) {
            TWindowScript* script = TWindowManager::PeekInstance()->GetScript();
            ScriptedUser::Say(std::string("loading closed; general assets loaded: ") +
                              (script->GetGlobalNumber("gDoneLoadGeneral") == 1 ? "yes" : "no") + ", then " +
                              script->GetGlobalString("gLastLevelLoad").CStr());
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
