// The game's program with a scripted user who opens one level of a venue in the middle of its day: it
// starts exactly as the program does, names the first player when there is none, and from the main
// menu opens the level that TS_VENUE_LEVEL names behind the loading screen, as "Play" does for the
// level the player has reached. From then on the game's time runs in steps of 16 ms, one a frame, with
// the particles' generator and the level's draws seeded, so that every run shows the same frames. It
// closes the upgrade shop without buying and then the intro, leaves the day to run until its frame
// TS_VENUE_FRAME_AT (the first groups of customers in and waiting at their showcases), captures that
// frame into the PNG file TS_VENUE_FRAME, names every showcase, table, safe or assistant whose stand
// point the shopkeeper cannot walk to, and quits through the question Escape asks. What it sees is printed
// on standard output, one line per step; a step that never completes ends the program with code 3.
#include "core/script/TWindowScript.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "game/floor/KAStart.h"
#include "game/floor/KBag.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KTable.h"
#include "game/framework/KGameInput.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/Venue.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/FrameCapture.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"

#include <algorithm>
#include <cstdlib>
#include <iterator>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    MenuShown,
    FirstNameTyped,
    LevelShown,
    IntroClosed,
    Captured,
    QuitAsked,
    Done,
};

const uint32_t kParticleSeed[4] = {0x4c75u, 0x7374u, 0x7269u, 0x6e32u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kLevelSeed = 0x6c757374u;
constexpr uint32_t kFrameStep = 16;
// Says where the shopkeeper cannot go: the stand point of every showcase, of the safe, of the
// assistant and beside every table (where she takes a bag) must lie on a free cell of the floor's walk grid
// that a path from her start reaches.
void CheckStandPoints(const KStage& stage) {
    const std::shared_ptr<KMap>& map = stage.GetMap();
    auto* players = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
    if (!map || !players || !players->GetPlayer()) {
        ScriptedUser::Say("no floor or no shopkeeper");
        return;
    }
    const TVec2 start = players->GetPlayer()->GetPosition();
    const TVec2 cell = map->GetCellSize();
    int checked = 0;
    for (const std::shared_ptr<KMapObject>& object : map->GetAllMapObjects()) {
        const int type = object->GetType();
        TVec2 at;
        std::string what;
        if (type == KMapObject::kTypeCabinet) {
            at = object->GetStandPosition();
            what = "showcase " + std::to_string(object->GetSubtype());
        } else if (type == KMapObject::kTypeSafe || type == KMapObject::kTypeAssistant) {
            at = object->GetStandPosition();
            what = type == KMapObject::kTypeSafe ? "safe" : "assistant";
        } else if (auto* table = dynamic_cast<KTable*>(object.get())) {
            // Where she takes a bag from the table's chairs.
            at = KBag::StandPoint(map->GetVenue(), stage.GetLevelNumber(), table->GetWorldPosition(),
                                  table->GetImageWidth());
            what = "table at " + std::to_string(static_cast<int>(table->GetWorldPosition().x)) + ", " +
                   std::to_string(static_cast<int>(table->GetWorldPosition().y));
        } else {
            continue;
        }
        ++checked;
        const int column = static_cast<int>(at.x / cell.x), row = static_cast<int>(at.y / cell.y);
        what += " stands at " + std::to_string(column) + ", " + std::to_string(row);
        if (map->GetGrid()->IsBlocked(column, row)) {
            ScriptedUser::Say(what + ": a blocked cell");
            continue;
        }
        const std::vector<TVec2> path = map->FindPath(start, at);
        const TVec2 goal(static_cast<float>(column) * cell.x, static_cast<float>(row) * cell.y);
        if (path.size() < 2 || path.back().x != goal.x || path.back().y != goal.y)
            ScriptedUser::Say(what + ": no path from the start");
    }
    ScriptedUser::Say("stand points checked: " + std::to_string(checked));
}

// Frames of the level at which the user clicks: the upgrade shop's "Done" and its question's "Yes"
// (the shop opens before every level but a venue's first), then the intro's "Continue".
constexpr int kClickFrames[] = {40, 55, 90};
const int kClickPoints[][2] = {{512, 584}, {394, 534}, {512, 574}};
constexpr int kContinueFrame = 90;

Step gStep = Step::MenuShown;
ScriptedUser gUser;
FrameCapture gCapture;
int gLevel = 13;
int gCaptureFrame = 600;
int gLevelFrames = 0;
bool gStepping = false;

int EnvInt(const char* name, int fallback) {
    const char* text = std::getenv(name);
    return text ? std::max(1, std::atoi(text)) : fallback;
}

// As "Play" does for the level a player has reached.
void OpenLevel() {
    TWindowScript* script = TWindowManager::PeekInstance()->GetScript();
    script->SetGlobalNumber("gCurrentLevel", gLevel);
    script->SetGlobalNumber("gCurrentVenue", VenueOfLevel(gLevel));
    script->SetGlobalNumber("gLoadAssets", 1);
    script->SetGlobalString("gTransitionAfterModal", str("goGame"));
    script->CallFunction("doTransition", str("goLoading"));
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    if (LevelShown() == gLevel) ++gLevelFrames;
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1 && Child(root, "play")) {
            SteppedClock::Freeze();
            gParticles.SeedForLevel();
            gStepping = true;
            OpenLevel();
            gStep = Step::LevelShown;
        }
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::MenuShown;
        break;
    case Step::LevelShown:
        if (RootOnTop() && LevelShown() == gLevel) {
            // The level's draws (which looks its customers take, ...) from a fixed seed, as a replay
            // takes them from its record.
            KGameInput::GetInstance()->SetSeed(kLevelSeed);
            const std::shared_ptr<KStage> stage = GameMain()->GetStage();
            ScriptedUser::Say("level " + std::to_string(gLevel) + " shown in venue " +
                              std::to_string(stage->GetMap()->GetVenue()));
            gStep = Step::IntroClosed;
        }
        break;
    case Step::IntroClosed:
        for (size_t i = 0; i < std::size(kClickFrames); ++i)
            if (gLevelFrames == kClickFrames[i]) ScriptedUser::Click(kClickPoints[i][0], kClickPoints[i][1]);
        if (gLevelFrames == kContinueFrame) {
            ScriptedUser::Say("shop and intro closed");
            gStep = Step::Captured;
        }
        break;
    case Step::Captured:
        if (gLevelFrames == gCaptureFrame && std::getenv("TS_VENUE_FRAME") && !gCapture.Start(1024, 768))
            ScriptedUser::Say("capture: texture refused");
        if (gLevelFrames > gCaptureFrame) {
            const char* path = std::getenv("TS_VENUE_FRAME");
            bool written = false;
            if (path && gCapture.IsRunning() && !gCapture.Poll(path, written)) break;
            ScriptedUser::Say(!path || written ? "day captured" : "capture: cannot write the frame");
            CheckStandPoints(*GameMain()->GetStage());
            ScriptedUser::Key(SDL_SCANCODE_ESCAPE);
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
    gLevel = EnvInt("TS_VENUE_LEVEL", gLevel);
    gCaptureFrame = std::max(EnvInt("TS_VENUE_FRAME_AT", gCaptureFrame), kContinueFrame + 1);
    return RunDrivenShell(argc, argv, &Drive);
}
