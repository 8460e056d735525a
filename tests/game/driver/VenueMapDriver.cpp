// The game's program with a scripted user who walks the venue map's right arrow from venue to venue
// without moving the pointer between the presses, as a player clicking the same spot again does. It
// names the first player, who is given the doors of levels 1 to 48 and venues 1 to 4 started, presses
// "Play" and, from that press on, runs the game's time in steps of 16 ms, one a frame. On venue 1's
// map the user's eye finds where the right arrow is drawn and the pointer comes to rest in the middle
// of it; then, on each venue's map once it has settled, the eye checks that the pointer still rests
// on the arrow drawn there (the map and its arrows are made anew for each venue) and the user presses
// and releases there, without a move. On venue 4's map the program ends.
//
// What it sees is printed on standard output, one line per step: "venue map shown, venue V", "the
// pointer rests on the right arrow", "press N on the right arrow". A press after which the same venue
// still shows when the next has had time to come prints "FAULT press N did nothing" and ends the
// program with 1; a map without its arrow drawn under the pointer ends it with 1 too; a step that
// never completes ends it with 3.
#include "core/system/TPlatform.h"
#include "core/window/TModalWindow.h"
#include "game/framework/GameStrings.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/PlayerEye.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"

#include <algorithm>
#include <memory>
#include <string>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class Step {
    MenuShown,
    FirstNameTyped,
    MapShown,
    Pressing,
    Done,
};

const uint32_t kParticleSeed[4] = {0x4d61u, 0x7041u, 0x7272u, 0x6f77u};
SeededParticles gParticles(kParticleSeed);
constexpr uint32_t kFrameStep = 16;
// Frames a map is left to settle before the user acts on it.
constexpr int kSettleFrames = 10;
// Frames after a press by which the next venue's map must have come (it comes within a few).
constexpr int kPressFrames = 120;
// The venue whose map ends the walk.
constexpr int kLastVenue = 4;

Step gStep = Step::MenuShown;
ScriptedUser gUser;
PlayerEye gEye;
bool gStepping = false;
// The venue the map shows, and the frames since it came.
int gVenue = 0;
int gVenueFrames = 0;
// Where the pointer rests, and the presses made there.
int gAimX = -1, gAimY = -1;
int gPresses = 0;
int gPressedOnVenue = 0;
int gFramesSincePress = 0;

void Quit(int code) {
    gStep = Step::Done;
    TPlatform::PeekInstance()->PostQuit(code);
}

// Levels 1 to 48 open and venues 1 to 4 started, so that each of their maps has its right arrow;
// the map opens on venue 1.
void GiveProgress() {
    const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
    for (int level = 1; level < FirstLevelOfVenue(kLastVenue + 1); ++level)
        progress->SetUserInt(str(kProgressUnlockedLevel) + str::FromInt(level), 1);
    for (int venue = 1; venue <= kLastVenue; ++venue)
        progress->SetUserInt(str(kProgressStartedVenue) + str::FromInt(venue), 1);
    progress->SetUserInt("lastLevel", 1);
}

// The venue whose doors the map shows; 0 when no map shows.
int MapVenue() {
    TModalWindow* root = RootOnTop();
    if (!root || !Child(root, "metamap")) return 0;
    for (int venue = 1; venue <= kVenueCount; ++venue)
        if (Child(root, std::to_string(FirstLevelOfVenue(venue)).c_str())) return venue;
    return 0;
}

// Where the map's right arrow is drawn, and its pixels.
PlayerEye::Sight LookAtArrow(PlayerEye::Pixels& pixels) {
    gEye.NewFrame();
    TWindow* arrow = Child(RootOnTop(), "nextvenue");
    return arrow ? gEye.Look(*arrow, &pixels) : PlayerEye::Sight{};
}

void OnMap() {
    if (gStep == Step::MapShown) {
        if (gVenue != 1 || gVenueFrames != kSettleFrames) return;
        PlayerEye::Pixels pixels;
        const PlayerEye::Sight arrow = LookAtArrow(pixels);
        if (!arrow.Seen()) {
            ScriptedUser::Say("FAULT no right arrow drawn on venue 1's map");
            Quit(1);
            return;
        }
        gAimX = arrow.x, gAimY = arrow.y;
        ScriptedUser::Move(gAimX, gAimY);
        ScriptedUser::Say("the pointer rests on the right arrow");
        gStep = Step::Pressing;
        gVenueFrames = 0; // the map settles again under the pointer
        return;
    }
    if (gPressedOnVenue == gVenue) {
        if (++gFramesSincePress == kPressFrames) {
            ScriptedUser::Say("FAULT press " + std::to_string(gPresses) + " did nothing: venue " +
                              std::to_string(gVenue) + " still shows");
            Quit(1);
        }
        return;
    }
    if (gVenueFrames != kSettleFrames) return;
    if (gVenue == kLastVenue) {
        Quit(0);
        return;
    }
    // The map and its arrow were made anew: the pointer, which has not moved, is on the arrow drawn.
    PlayerEye::Pixels pixels;
    LookAtArrow(pixels);
    if (!std::binary_search(pixels.begin(), pixels.end(), gAimY * PlayerEye::kWidth + gAimX)) {
        ScriptedUser::Say("FAULT the right arrow of venue " + std::to_string(gVenue) +
                          " is not drawn under the pointer");
        Quit(1);
        return;
    }
    ++gPresses;
    ScriptedUser::Press(gAimX, gAimY);
    ScriptedUser::Say("press " + std::to_string(gPresses) + " on the right arrow");
    gPressedOnVenue = gVenue;
    gFramesSincePress = 0;
}

void Drive() {
    if (gStepping) SteppedClock::Advance(kFrameStep);
    gParticles.Hold();
    if (gStep == Step::Done) return;
    const int venue = MapVenue();
    if (venue != gVenue) {
        gVenue = venue;
        gVenueFrames = 0;
        if (venue > 0) ScriptedUser::Say("venue map shown, venue " + std::to_string(venue));
    }
    ++gVenueFrames;
    switch (gStep) {
    case Step::MenuShown:
        if (TopNamed("newplayer")) {
            if (TypeName("Ada")) gStep = Step::FirstNameTyped;
        } else if (TModalWindow* root = RootOnTop(); root && Players() == 1) {
            GiveProgress();
            if (ClickOn(Child(root, "play"))) {
                SteppedClock::Freeze();
                gParticles.Seed();
                gStepping = true;
                gStep = Step::MapShown;
            }
        }
        break;
    case Step::FirstNameTyped:
        if (NameTyped("Ada")) gStep = Step::MenuShown;
        break;
    case Step::MapShown:
    case Step::Pressing:
        if (venue > 0) OnMap();
        break;
    case Step::Done:
        return;
    }
    if (gUser.Stuck(static_cast<int>(gStep) * 8 + gVenue)) gStep = Step::Done;
}
} // namespace

int main(int argc, char** argv) {
    return RunDrivenShell(argc, argv, &Drive);
}
