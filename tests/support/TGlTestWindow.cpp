/*
 * Creates the process's one SDL window and OpenGL context on demand and hands the same window to
 * later callers, whose title, size and depth arguments then have no effect.
 */
#include "tests/support/TGlTestWindow.h"

#include <SDL2/SDL.h>
#include <gtest/gtest.h>

namespace TS50::support {

SDL_Window* TGlTestWindow::Open(const char* title, int width, int height, bool depth) {
    static SDL_Window* window = nullptr;
    static SDL_GLContext context = nullptr;
    if (context) return window;
    if (SDL_Init(SDL_INIT_VIDEO) != 0) {
        ADD_FAILURE() << SDL_GetError();
        return nullptr;
    }
    // SDL applies these attributes when the window and context are created, so they have to be set
    // first.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, depth ? 24 : 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, depth ? 8 : 0);
    // A window left from a call whose context failed is reused, so a retry makes only the context.
    if (!window) window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
        ADD_FAILURE() << SDL_GetError();
        return nullptr;
    }
    context = SDL_GL_CreateContext(window);
    if (!context) {
        ADD_FAILURE() << SDL_GetError();
        return nullptr;
    }
    return window;
}

} // namespace TS50::support
