#pragma once

// The game's own start-up and main loop with a scripted user: `drive` runs after each of the game's
// updates. Says "exit <code>" when the engine returns and answers that code. With TS_DRAWING_OFF=1 in
// the environment the game draws nothing (its pictures load and read back as always).
int RunDrivenShell(int argc, char** argv, void (*drive)());
