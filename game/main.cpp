// The program's entry: the game's start-up settings and services, then the engine's
// start-and-run routine with the game's five callbacks.
#include "game/shell/KGameShell.h"
#include "platform/sdl/RunEngine.h"

using namespace TS50;

int main(int argc, char** argv) {
    KGameShell::Prepare();
    return RunEngine(argc, argv, KGameShell::Callbacks(), false);
}
