/*
 * Fills the table of GL entry points from the current context, stopping at the first required name
 * that is not found. Pointers after that name are then not looked up, so a table whose Load failed
 * must not be used.
 */
#include "platform/gl/TGlFunctions.h"

#include <SDL2/SDL_video.h>

namespace TS50 {

bool TGlFunctions::Load(const char** missing) {
#define TS_GL_LOAD(type, name)                                                                               \
    name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));                                        \
    if (!name) {                                                                                             \
        if (missing) *missing = "gl" #name;                                                                  \
        return false;                                                                                        \
    }
    TS_GL_FUNCTIONS(TS_GL_LOAD)
#undef TS_GL_LOAD
#define TS_GL_LOAD_OPTIONAL(type, name) name = reinterpret_cast<type>(SDL_GL_GetProcAddress("gl" #name));
    TS_GL_OPTIONAL_FUNCTIONS(TS_GL_LOAD_OPTIONAL)
#undef TS_GL_LOAD_OPTIONAL
    // The window system answers for any name: what the context lacks is told by its version and
    // extensions.
    GLint major = 0;
    GLint minor = 0;
    // These calls already go through the table, so they have to come after the required lookups.
    GetIntegerv(GL_MAJOR_VERSION, &major);
    GetIntegerv(GL_MINOR_VERSION, &minor);
    // Version 4.4 made buffer storage core: 4.3 needs the extension, 4.4 and 5.0 do not.
    const bool bufferStorage = major > 4 || (major == 4 && minor >= 4) ||
                               SDL_GL_ExtensionSupported("GL_ARB_buffer_storage") == SDL_TRUE;
    // Null is how callers learn that the feature is absent, even if the loader returned an
    // address.
    if (!bufferStorage) BufferStorage = nullptr;
    return true;
}

} // namespace TS50
