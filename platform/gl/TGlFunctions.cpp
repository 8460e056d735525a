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
    return true;
}

} // namespace TS50
