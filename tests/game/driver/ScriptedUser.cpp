/*
 * Pushes made-up mouse, text and key events onto SDL's queue, where they wait until the program
 * next takes its events. Mouse points are the game's and pass through one offset and scale shared
 * by the whole file, so PlaceGame has to come before the gestures that depend on it. Stuck pushes
 * no input: it times the step its caller names and asks the platform to quit.
 */
#include "tests/game/driver/ScriptedUser.h"

#include "core/system/TPlatform.h"

#include <cstdio>
#include <cstring>

void ScriptedUser::Say(const std::string& line) {
    std::printf("%s\n", line.c_str());
    // Standard output into a pipe or file is buffered, so without the flush a reader would get the
    // line late.
    std::fflush(stdout);
}

namespace {
float gGameLeft = 0.0f, gGameTop = 0.0f, gGameScale = 1.0f;

// With left 240 and scale 1.5, x 100 becomes 390; a fraction is cut off.
int WindowX(int x) {
    return static_cast<int>(gGameLeft + x * gGameScale);
}

int WindowY(int y) {
    return static_cast<int>(gGameTop + y * gGameScale);
}
} // namespace

void ScriptedUser::PlaceGame(float left, float top, float scale) {
    gGameLeft = left;
    gGameTop = top;
    gGameScale = scale;
}

void ScriptedUser::Move(int x, int y) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.x = WindowX(x);
    move.motion.y = WindowY(y);
    SDL_PushEvent(&move);
}

namespace {
// Takes game points and converts them here, so a caller that converted them first would scale them
// twice.
void PushButton(Uint32 type, int x, int y) {
    x = WindowX(x);
    y = WindowY(y);
    SDL_Event button{};
    button.type = type;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.state = type == SDL_MOUSEBUTTONDOWN ? SDL_PRESSED : SDL_RELEASED;
    button.button.clicks = 1;
    button.button.x = x;
    button.button.y = y;
    SDL_PushEvent(&button);
}
} // namespace

void ScriptedUser::Click(int x, int y) {
    Move(x, y);
    Press(x, y);
}

void ScriptedUser::Press(int x, int y) {
    PushButton(SDL_MOUSEBUTTONDOWN, x, y);
    PushButton(SDL_MOUSEBUTTONUP, x, y);
}

void ScriptedUser::Drag(int fromX, int fromY, int toX, int toY) {
    Move(fromX, fromY);
    PushButton(SDL_MOUSEBUTTONDOWN, fromX, fromY);
    constexpr int kSteps = 4;
    // Multiplying before dividing keeps the whole-number steps even: from 10 to 20 gives 12, 15,
    // 17, 20, ending exactly on the target.
    for (int step = 1; step <= kSteps; ++step)
        Move(fromX + (toX - fromX) * step / kSteps, fromY + (toY - fromY) * step / kSteps);
    PushButton(SDL_MOUSEBUTTONUP, toX, toY);
}

void ScriptedUser::Type(const char* text) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    // The last byte stays zero from the initialisation, so longer text is cut but still
    // terminated.
    std::strncpy(event.text.text, text, sizeof(event.text.text) - 1);
    SDL_PushEvent(&event);
}

void ScriptedUser::Key(SDL_Scancode code) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event event{};
        event.type = type;
        event.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        event.key.keysym.scancode = code;
        event.key.keysym.sym = SDL_GetKeyFromScancode(code);
        SDL_PushEvent(&event);
    }
}

bool ScriptedUser::Stuck(int step) {
    if (step != m_watched) {
        m_watched = step;
        m_since = std::chrono::steady_clock::now();
        return false;
    }
    if (std::chrono::steady_clock::now() - m_since < std::chrono::seconds(180)) return false;
    Say("stuck at step " + std::to_string(step));
    TS50::TPlatform::PeekInstance()->PostQuit(3);
    // Forgetting the step makes the next call start a new wait instead of posting the quit again.
    m_watched = -1;
    return true;
}
