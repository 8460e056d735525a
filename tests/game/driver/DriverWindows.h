#pragma once

#include <string>

namespace TS50 {
class KGameMain;
class TModalWindow;
class TWindow;
} // namespace TS50

// What the drivers' scripted users look for on screen, by the names the game's scripts give, and
// the few things they do with a window once they found it.
namespace DriverWindows {

TS50::TModalWindow* Top();
// The top modal window when it has that name.
TS50::TModalWindow* TopNamed(const char* name);
// The root screen, when nothing is open above it.
TS50::TModalWindow* RootOnTop();
TS50::TWindow* Child(TS50::TWindow* parent, const char* name);
// The middle of a window's rectangle on the screen.
void CentreOf(TS50::TWindow* window, int& x, int& y);
// Clicks the middle of a window that is shown; false when there is none.
bool ClickOn(TS50::TWindow* window);
// A text window's text (its markup), or an edit field's text.
std::string TextOf(TS50::TWindow* window);
// The characters a text window shows, as a player reads them: those its laid-out runs hold, tags
// left out, a backslash that makes the next character ordinary dropped, lines joined by a space.
std::string ShownOf(TS50::TWindow* window);
// What a button's label shows.
std::string LabelOf(TS50::TWindow* window);
// "open a-b, locked c-d": the doors of a venue map's twelve levels by their enabled flag.
std::string DoorsOf(TS50::TWindow* map);
// Players in the preferences database (-1 before the settings exist) and the current one.
int Players();
int CurrentPlayer();
// The game's main entity of the level being played, when a game window has built one.
TS50::KGameMain* GameMain();
// The level of that main entity's level screen; 0 while none plays.
int LevelShown();
// Whether the game shows full screen.
bool FullScreen();
// Tells the scripted user where the game's screen lands in the window: full screen fills the
// display keeping the game's shape, centred; a window shows the game as it is. Call every frame.
void PlaceGameOnDisplay();
// Types a name into the new-player dialog's field; then, once the field shows it, presses "OK".
bool TypeName(const char* name);
bool NameTyped(const char* name);
// Once the level's screen shows on top, says "level N shown" and presses Escape, which asks
// whether to quit; true once pressed.
bool EscapeFromLevel(int level);
// Answers "Yes" to the question Escape asks and says "quit asked"; true once answered.
bool QuitAnswered();

} // namespace DriverWindows
