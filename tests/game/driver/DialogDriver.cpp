// The engine's windows through the whole platform, with a scripted user: it starts as the program
// does (settings, services, window, device, the window script) but without the game's own
// services, runs the dialog folder's main script, then, from the update callback, pushes SDL
// input events at the test dialog (a click into the edit field, typed text and a Backspace, a
// click on "polish"), captures one frame through the renderer into the PNG named by
// TS_DIALOG_FRAME, clicks "done" and closes the window. What it sees is printed on standard
// output, one line per step; a step that never completes ends the program with code 3.
#include "core/base/TClassId.h"
#include "core/script/TWindowScript.h"
#include "core/system/TEvent.h"
#include "core/system/TPlatform.h"
#include "core/window/TButton.h"
#include "core/window/TModalWindow.h"
#include "core/window/TTextEdit.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"
#include "game/shell/KGameShell.h"
#include "platform/sdl/RunEngine.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/ScriptedUser.h"

#include <cstdlib>
#include <cstring>

using namespace TS50;

namespace {
enum class Step { OpenDialog, Typed, Polished, Captured, Closed, Done };

Step gStep = Step::OpenDialog;
ScriptedUser gUser;
FrameCapture gCapture;

TWindow* DialogChild(const char* name) {
    TWindowManager* manager = PeekWindowManager();
    TModalWindow* modal = manager ? manager->GetTopModal() : nullptr;
    return modal ? modal->FindChildWindow(name, -1) : nullptr;
}

TTextEdit* EditField() {
    return CheckedCast<TTextEdit>(DialogChild("piece"));
}

void Drive() {
    switch (gStep) {
    case Step::OpenDialog:
        // The dialog is up once its edit field exists; its pictures load while it is created.
        if (EditField()) {
            ScriptedUser::Say("dialog shown");
            ScriptedUser::Click(400, 309);
            ScriptedUser::Type("Opal rings");
            ScriptedUser::Key(SDL_SCANCODE_BACKSPACE);
            gStep = Step::Typed;
        }
        break;
    case Step::Typed:
        if (TTextEdit* field = EditField(); field && field->GetText() == str("Opal ring")) {
            ScriptedUser::Say(std::string("typed: ") + field->GetText().CStr());
            ScriptedUser::Click(260, 390);
            gStep = Step::Polished;
        }
        break;
    case Step::Polished: {
        // The toggle's command takes the focus away; the field drops its cursor mark on its next
        // periodic update, after which the frame no longer changes.
        auto* polish = CheckedCast<TButton>(DialogChild("polish"));
        TTextEdit* field = EditField();
        if (polish && polish->IsOn() && field && PeekWindowManager()->GetFocus() != field &&
            field->GetGraphic() &&
            std::strstr(field->GetGraphic()->GetText().CStr(), "<cursor>") == nullptr) {
            ScriptedUser::Say("polish on");
            if (!gCapture.Start(800, 600)) ScriptedUser::Say("capture: texture refused");
            gStep = Step::Captured;
        }
        break;
    }
    case Step::Captured: {
        const char* path = std::getenv("TS_DIALOG_FRAME");
        bool written = false;
        if (gCapture.Poll(path ? path : "", written)) {
            ScriptedUser::Say(written ? "captured" : "capture: cannot write the frame");
            ScriptedUser::Click(540, 390);
            gStep = Step::Closed;
        }
        break;
    }
    case Step::Closed: {
        // The close button names itself as the return value; the dialog script keeps what DoModal
        // answered.
        TWindowScript* script = PeekWindowManager()->GetScript();
        const str result = script ? script->GetGlobalString("gDialogResult") : str();
        if (!result.IsEmpty() && !EditField()) {
            ScriptedUser::Say(std::string("dialog closed: ") + result.CStr());
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            SDL_PushEvent(&close);
            gStep = Step::Done;
        }
        break;
    }
    case Step::Done:
        return;
    }
    if (gUser.Stuck(static_cast<int>(gStep))) gStep = Step::Done;
}

bool Init(const str&) {
    TPlatform::PeekInstance()->SetDisplayMode(800, 600, false, false, 0);
    if (TWindowScript* script = PeekWindowManager()->GetScript()) script->RunScript("scripts/mainloop.lua");
    return true;
}

// Events go to the windows; closing the window ends the program.
bool Event(TEvent* event) {
    if (TWindowManager* manager = PeekWindowManager()) manager->HandleEvent(*event);
    if (event->kind == kEventClose) TPlatform::PeekInstance()->PostQuit(0);
    return true;
}

void Update(float elapsed) {
    KGameShell::Update(elapsed);
    Drive();
}

void Shutdown() {}
} // namespace

int main(int argc, char** argv) {
    KGameShell::Prepare();
    TGameCallbacks callbacks = KGameShell::Callbacks();
    callbacks.init = &Init;
    callbacks.event = &Event;
    callbacks.update = &Update;
    callbacks.shutdown = &Shutdown;
    const int code = RunEngine(argc, argv, callbacks, false);
    ScriptedUser::Say("exit " + std::to_string(code));
    return code;
}
