// The game's program with a scripted user: it starts exactly as the program does, then, from the
// update callback, pushes SDL input events at the test dialog (a click into the edit field, typed
// text and a Backspace, a click on "polish"), captures one frame through the renderer into the PNG
// named by TS_DIALOG_FRAME, clicks "done" and closes the window. What it sees is printed on
// standard output, one line per step; a step that never completes ends the program with code 3.
#include "core/base/TClassId.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/window/TButton.h"
#include "core/window/TModalWindow.h"
#include "core/window/TTextEdit.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"
#include "game/driver/FramePng.h"
#include "game/shell/KGameShell.h"
#include "platform/sdl/RunEngine.h"

#include <SDL.h>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace TS50;

namespace {
enum class Step { OpenDialog, Typed, Polished, Captured, Closed, Done };

Step gStep = Step::OpenDialog;
std::shared_ptr<TTexture> gCapture;
const auto gStepStart = std::chrono::steady_clock::now();

void Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    std::fflush(stdout);
}

void Push(SDL_Event& event) {
    SDL_PushEvent(&event);
}

void Click(int x, int y) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = x;
    move.motion.y = y;
    Push(move);
    for (Uint32 type : {SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONUP}) {
        SDL_Event button{};
        button.type = type;
        button.button.button = SDL_BUTTON_LEFT;
        button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
        button.button.clicks = 1;
        button.button.x = x;
        button.button.y = y;
        Push(button);
    }
}

void Type(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    Push(event);
}

void Key(SDL_Scancode code) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        Push(event);
    }
}

TWindow* DialogChild(const char* name) {
    TWindowManager* manager = GetWindowManager();
    TModalWindow* modal = manager ? manager->GetTopModal() : nullptr;
    return modal ? modal->FindChildWindow(name, -1) : nullptr;
}

TTextEdit* EditField() {
    return CheckedCast<TTextEdit>(DialogChild("piece"));
}

void NextStep(Step step) {
    gStep = step;
}

bool CaptureDone() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || renderer->GetCaptureTexture()) return false;
    FramePng frame;
    frame.width = gCapture->GetWidth();
    frame.height = gCapture->GetHeight();
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!gCapture->Lock(pixels, pitch, TTexture::kLockReadOnly)) {
        Say("capture: cannot read the texture");
        return true;
    }
    // The pitch counts pixels.
    for (int y = 0; y < frame.height; ++y)
        frame.pixels.insert(frame.pixels.end(), pixels + y * pitch, pixels + y * pitch + frame.width);
    gCapture->Unlock();
    const char* path = std::getenv("TS_DIALOG_FRAME");
    Say(path && frame.Write(path) ? "captured" : "capture: cannot write the frame");
    return true;
}

void Drive() {
    switch (gStep) {
    case Step::OpenDialog:
        // The dialog is up once its edit field exists; its pictures load while it is created.
        if (EditField()) {
            Say("dialog shown");
            Click(400, 309);
            Type("Opal rings");
            Key(SDL_SCANCODE_BACKSPACE);
            NextStep(Step::Typed);
        }
        break;
    case Step::Typed:
        if (TTextEdit* field = EditField(); field && field->GetText() == str("Opal ring")) {
            Say(std::string("typed: ") + field->GetText().CStr());
            Click(260, 390);
            NextStep(Step::Polished);
        }
        break;
    case Step::Polished: {
        // The toggle's command takes the focus away; the field drops its cursor mark on its next
        // periodic update, after which the frame no longer changes.
        auto* polish = CheckedCast<TButton>(DialogChild("polish"));
        TTextEdit* field = EditField();
        if (polish && polish->IsOn() && field && GetWindowManager()->GetFocus() != field &&
            field->GetGraphic() &&
            std::strstr(field->GetGraphic()->GetText().CStr(), "<cursor>") == nullptr) {
            Say("polish on");
            gCapture = TTexture::CreateEmpty(800, 600, false, 2);
            TRenderer::GetInstance()->SetCaptureTexture(gCapture);
            if (!TRenderer::GetInstance()->GetCaptureTexture()) Say("capture: texture refused");
            NextStep(Step::Captured);
        }
        break;
    }
    case Step::Captured:
        if (CaptureDone()) {
            gCapture.reset();
            Click(540, 390);
            NextStep(Step::Closed);
        }
        break;
    case Step::Closed: {
        // The close button names itself as the return value; the dialog script keeps what DoModal
        // answered.
        TWindowScript* script = GetWindowManager()->GetScript();
        const str result = script ? script->GetGlobalString("gDialogResult") : str();
        if (!result.IsEmpty() && !EditField()) {
            Say(std::string("dialog closed: ") + result.CStr());
            SDL_Event close{};
            close.type = SDL_WINDOWEVENT;
            close.window.event = SDL_WINDOWEVENT_CLOSE;
            Push(close);
            NextStep(Step::Done);
        }
        break;
    }
    case Step::Done:
        return;
    }
    // Only a hung run gets here: a step that waits for a minute ends the program.
    static Step watched = gStep;
    static auto since = gStepStart;
    if (watched != gStep) watched = gStep, since = std::chrono::steady_clock::now();
    if (std::chrono::steady_clock::now() - since > std::chrono::seconds(60)) {
        Say("stuck at step " + std::to_string(static_cast<int>(gStep)));
        TPlatform::Instance()->PostQuit(3);
        NextStep(Step::Done);
    }
}

bool Init(const str& commandLine) {
    return KGameShell::Init(commandLine);
}

void Update(float elapsed) {
    KGameShell::Update(elapsed);
    Drive();
}
} // namespace

int main(int argc, char** argv) {
    KGameShell::Prepare();
    TGameCallbacks callbacks = KGameShell::Callbacks();
    callbacks.init = &Init;
    callbacks.update = &Update;
    const int code = RunEngine(argc, argv, callbacks, false);
    Say("exit " + std::to_string(code));
    return code;
}
