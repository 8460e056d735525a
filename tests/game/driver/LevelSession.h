#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace TS50 {
class KStage;
}

// A level played from a fresh player, as the scripted player and the replay driver both play it:
// the game starts as the program does, a player is made as the first-start dialog makes one, the
// earlier levels of the venue are given a score when asked, and level L opens directly behind the
// loading screen (as "Play" opens a door). From then on the game's time runs in fixed frames of
// kFrameStep ms, which the game's root turns into five logic steps of 16 ms; the frame callback
// runs once a frame while the level plays, and the result callback once when its result card shows.
namespace LevelSession {

// Five logic steps a frame: the player and the replays must step alike so that records replay.
constexpr uint32_t kFrameStep = 80;
// A level that shows no result after this much game time has stuck (TS_LEVEL_SECONDS sets another).
constexpr uint32_t kMaxLevelMilliseconds = 15 * 60 * 1000;

struct Options {
    int level = 1;
    // Each earlier level of the level's venue is stored with this score (and the next unlocked),
    // so that the upgrade shop has money to spend; 0 leaves the player fresh.
    int priorScore = 0;
    // Runs once the game has started, just before the level opens (to put files in place).
    std::function<void()> beforeOpening;
};

using FrameCallback = std::function<void(TS50::KStage& stage, int frame)>;
using ResultCallback = std::function<void(TS50::KStage& stage)>;

// Runs once a frame after the result showed, until Quit.
using AfterCallback = std::function<void(int frame)>;

// Runs the game's program with the session; answers its exit code.
int Run(int argc, char** argv, const Options& options, FrameCallback onFrame, ResultCallback onResult,
        AfterCallback afterResult = nullptr);
// The level's frames so far.
int LevelFrames();
// The game time the level has run, in ms (frames times the frame step).
uint32_t LevelMilliseconds();
// Ends the program with that exit code after the current frame.
void Quit(int code);
// Opens another level from the one that plays, behind the loading screen as its door opens it: the
// frame callback runs again once that level shows, its frames counted afresh.
void OpenLevel(int level);
// Stores each earlier level of the level's venue with that score and the level after it unlocked,
// as the records were made (priorScore 0 leaves the player fresh). Call once a player is current.
void GiveEarlierLevels(int level, int priorScore);
// Sets up a fresh, headless home for the game below `home`: the user folder, the runtime folder,
// the offscreen video driver and OpenAL's null device. Call before Run.
void UseFreshHome(const std::string& home);
// Where an engine path ("user:record1.txt") lives on disk; empty when it cannot be resolved.
std::string DiskPath(const std::string& enginePath);

} // namespace LevelSession
