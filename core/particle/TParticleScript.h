#pragma once

#include "core/base/str.h"

#include <lua.hpp>

namespace TS50 {

// The Lua state a particle effect runs in: the base, package, table, string and math libraries
// (and the just-in-time compiler unless switched off), the "_ALERT" error handler, and script
// files (loadfile, dofile, require) read through the engine's file layer, never native libraries.
// Errors are logged, never thrown.
class TParticleScript {
public:
    explicit TParticleScript(bool noJit);
    ~TParticleScript();
    TParticleScript(const TParticleScript&) = delete;
    TParticleScript& operator=(const TParticleScript&) = delete;

    lua_State* GetLuaState() const { return m_L; }

    // Compiles and runs a text; a failure is logged. Answers whether it ran to its end.
    bool DoString(const str& text, const char* chunkName = nullptr);
    // Compiles a script file (through the file layer) and leaves the chunk on the stack; on
    // failure logs why and leaves nothing. Answers whether it compiled.
    bool LoadFile(const str& path);
    // Calls the function below `nargs` arguments on the stack; a failure is logged.
    bool Call(int nargs, const char* what);
    // Where require looks for modules: templates separated by ";", "?" standing for the name.
    void SetPackagePath(const str& path);

private:
    bool Report(int status, const char* stage, const char* what);

    lua_State* m_L;
};

} // namespace TS50
