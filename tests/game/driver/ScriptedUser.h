#pragma once

#include <SDL.h>

#include <chrono>
#include <string>

// What a driven program's scripted user does: SDL input events pushed as a person would make them,
// and one line of standard output for each step seen to take effect. A step that waits for a minute
// ends the program with code 3.
class ScriptedUser {
public:
    static void Say(const std::string& line);
    // A move to the point, then a left press and release there.
    static void Click(int x, int y);
    // A left press and release at the point where the pointer rests already: no move comes first.
    static void Press(int x, int y);
    static void Move(int x, int y);
    // A left press at the first point, a move to the second in a few steps, and the release there.
    static void Drag(int fromX, int fromY, int toX, int toY);
    static void Type(const char* text);
    static void Key(SDL_Scancode code);
    // Where the game's screen lands in the window (full screen on a larger display shows it scaled
    // and centred): the points above are the game's, pushed as the window's points over them.
    static void PlaceGame(float left, float top, float scale);

    // Call on every update with the current step's number: answers true (and has ended the
    // program) when that step has waited too long.
    bool Stuck(int step);
    // Call while no step is waited on (the level plays on its own): the next step's wait starts
    // when it is first asked about, even when it has the number of an earlier one.
    void Rest() { m_watched = -1; }

private:
    int m_watched = -1;
    std::chrono::steady_clock::time_point m_since = std::chrono::steady_clock::now();
};
