#pragma once

// The game's own start-up and main loop with a scripted user: `drive` runs after each of the game's
// updates. Says "exit <code>" when the engine returns and answers that code.
int RunDrivenShell(int argc, char** argv, void (*drive)());
