// The game's program with a scripted user who moves a part of level 1 with the in-level editor, with
// the setting "cheat" on. Before anything else the draw-specification files are copied into the
// folder TS_EDIT_FOLDER and entered into the file index from there, so that the editor writes the
// copies. The user names the first player, presses "Play" and, from that press on, runs the game's
// time in steps of 16 ms, one a frame; opens level 1 through its door, presses F5, drags the day's
// clock of the display ("hud_bar_time") to another cell, saves with S, reads the copy back, restores
// the loaded place with R, leaves the editor with F5 and quits through the question Escape asks.
// With TS_EDITOR_FRAME set, the screen after the save goes to that PNG file, with the cell grid (H)
// and the key list (F1) shown, for a person to look at. What it sees is printed on standard output, one line
// per step; a step that never completes ends the program with code 3.
#include "core/files/FilePaths.h"
#include "core/window/TModalWindow.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/level/KStageEdit.h"
#include "game/level/KTutorial.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <sstream>
#include <string>

using namespace TS50;
using namespace DriverWindows;
namespace fs = std::filesystem;

namespace {
enum class Step {
    MenuShown,
    FirstNameTyped,
    MapShown,
    LoadingShown,
    LevelShown,
    EditorOn,
    Dragged,
    Saved,
    Restored,
    EditorOff,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x4c75u, 0x7374u, 0x7269u, 0x6e33u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kFrameStep = 16;
constexpr int kSettleFrames = 10;
const char* const kClock = "hud_bar_time";
// Where the clock is dragged: the cell (8, 3), whose centre is (340, 91).
constexpr int kTargetX = 335;
constexpr int kTargetY = 90;

Step gStep = Step::MenuShown;
ScriptedUser gUser;
int gFrames = 0;
bool gStepping = false;
bool gCopied = false;
FrameCapture gCapture;
TVec2 gClockBefore;

void Next(Step step) {
    gStep = step;
    gFrames = 0;
}

std::string Point(const TVec2& at) {
    return "(" + std::to_string(static_cast<int>(at.x)) + ", " + std::to_string(static_cast<int>(at.y)) + ")";
}

// The draw-specification files, copied where the editor may write them.
void UseCopiedSpecifications() {
    const char* folder = std::getenv("TS_EDIT_FOLDER");
    const str main = ResolvePath("assets/drawspecification.xml", true);
    if (!folder || main.IsEmpty()) {
        ScriptedUser::Say("no folder for the draw specifications");
        return;
    }
    for (const fs::directory_entry& entry : fs::directory_iterator(fs::path(main.CStr()).parent_path())) {
        const std::string name = entry.path().filename().string();
        if (name.rfind("drawspecification", 0) == 0 && entry.path().extension() == ".xml")
            fs::copy_file(entry.path(), fs::path(folder) / name, fs::copy_options::overwrite_existing);
    }
    ScanFolderIntoIndex(folder, str());
}

std::shared_ptr<KStageEdit> Editor() {
    KGameMain* main = GameMain();
    return main ? std::dynamic_pointer_cast<KStageEdit>(main->GetEditor()) : nullptr;
}

std::shared_ptr<KEntityDisplay> Clock() {
    KGameMain* main = GameMain();
    return main && main->GetStage() ? main->GetStage()->FindChild(kClock, -1) : nullptr;
}

// The clock's place as the copy of the files it is kept in says.
std::string StoredClock() {
    const char* folder = std::getenv("TS_EDIT_FOLDER");
    std::ifstream file(fs::path(folder ? folder : ".") / "drawspecification.xml");
    std::stringstream text;
    text << file.rdbuf();
    std::smatch found;
    const std::string all = text.str();
    if (!std::regex_search(all, found,
                           std::regex(std::string("id=\"") + kClock +
                                      "\">\\s*<position_x>(-?\\d+)</position_x>\\s*<position_y>(-?\\d+)<")))
        return "(missing)";
    return "(" + found[1].str() + ", " + found[2].str() + ")";
}

// The main entity's children, the tutorial entity's parent and whether a pop-up shows.
std::string TreeShape(const char* popup) {
    KGameMain* main = GameMain();
    const std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance();
    if (!main || !tutorial) return "(no level)";
    const bool underMain = tutorial->GetParent().get() == main;
    const std::shared_ptr<KEntityDisplay> shown = tutorial->GetPopup(popup);
    return std::to_string(main->GetChildren()->size()) + " child of the main entity, the tutorial " +
           (underMain ? "under it" : "elsewhere") + ", " + popup +
           (shown && shown->GetParent() == tutorial ? " shown" : " not shown");
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    ++gFrames;
    switch (gStep) {
    case Step::MenuShown:
        if (!gCopied) {
            UseCopiedSpecifications();
            gCopied = true;
        }
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) Next(Step::FirstNameTyped);
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1) {
            if (ClickOn(Child(root, "play"))) {
                SteppedClock::Freeze();
                gParticles.Seed();
                gStepping = true;
                Next(Step::MapShown);
            }
        }
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) Next(Step::MenuShown);
        break;
    case Step::MapShown:
        if (TModalWindow* root = RootOnTop(); root && Child(root, "metamap") && gFrames > kSettleFrames)
            if (ClickOn(Child(root, "1"))) Next(Step::LoadingShown);
        break;
    case Step::LoadingShown:
        if (TopNamed("dialogload")) Next(Step::LevelShown);
        break;
    case Step::LevelShown:
        // Counted from the level's first frame: the loading screen takes as many frames as the
        // machine's load makes it, and the level must have run the same time whatever they were.
        if (!RootOnTop() || LevelShown() != 1 || !Clock()) {
            gFrames = 0;
            break;
        }
        if (gFrames > kSettleFrames) {
            gClockBefore = Clock()->GetWorldPosition();
            ScriptedUser::Say("level 1 shown; the clock at " + Point(gClockBefore) + ", stored at " +
                              StoredClock() + "; " + TreeShape("EDIT_MODE"));
            ScriptedUser::Key(SDL_SCANCODE_F5);
            Next(Step::EditorOn);
        }
        break;
    case Step::EditorOn:
        if (const std::shared_ptr<KStageEdit> editor = Editor(); editor && editor->IsActive()) {
            ScriptedUser::Say("editor on; " + TreeShape("EDIT_MODE"));
            ScriptedUser::Drag(static_cast<int>(gClockBefore.x), static_cast<int>(gClockBefore.y), kTargetX,
                               kTargetY);
            Next(Step::Dragged);
        }
        break;
    case Step::Dragged:
        if (const std::shared_ptr<KStageEdit> editor = Editor(); editor && gFrames > 2) {
            const std::shared_ptr<KEntityDisplay> picked = editor->GetLastPicked();
            ScriptedUser::Say("picked " + std::string(picked ? picked->GetName().CStr() : "nothing") +
                              ", the clock at " + Point(Clock()->GetWorldPosition()));
            if (std::getenv("TS_EDITOR_FRAME")) {
                ScriptedUser::Key(SDL_SCANCODE_H);
                ScriptedUser::Key(SDL_SCANCODE_F1);
            }
            ScriptedUser::Key(SDL_SCANCODE_S);
            Next(Step::Saved);
        }
        break;
    case Step::Saved:
        if (const char* frame = std::getenv("TS_EDITOR_FRAME"); frame && gFrames == 3)
            gCapture.Start(1024, 768);
        if (const char* frame = std::getenv("TS_EDITOR_FRAME"); frame && gCapture.IsRunning()) {
            bool written = false;
            if (gCapture.Poll(frame, written) && !written)
                ScriptedUser::Say("capture: cannot write the frame");
            break;
        }
        if (gFrames > 3) {
            ScriptedUser::Say("saved; stored at " + StoredClock());
            ScriptedUser::Key(SDL_SCANCODE_R);
            Next(Step::Restored);
        }
        break;
    case Step::Restored:
        if (gFrames > 2) {
            ScriptedUser::Say("restored; the clock at " + Point(Clock()->GetWorldPosition()));
            ScriptedUser::Key(SDL_SCANCODE_F5);
            Next(Step::EditorOff);
        }
        break;
    case Step::EditorOff:
        if (!Editor() && gFrames > 2) {
            ScriptedUser::Say("editor off; " + TreeShape("EDIT_MODE_OF"));
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
            Next(Step::QuitAsked);
        }
        break;
    case Step::QuitAsked:
        if (QuitAnswered()) Next(Step::Done);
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
