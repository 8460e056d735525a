#pragma once

#include "core/base/TVec3.h"
#include "core/base/str.h"
#include "core/particle/TParticleCollection.h"
#include "core/particle/TParticleProgramSet.h"

#include <lua.hpp>

#include <map>
#include <memory>
#include <vector>

namespace TS50 {

class TParticleCompiler;
class TParticleFunction;
class TParticleRenderer;
class TParticleScript;

// One running particle effect. A Lua script (an effect file, or a Lua text) allocates the members
// of a particle, states how each member of a new particle starts and how it changes at every
// update, picks a texture and blend mode, sets the number of particles and defines an Update
// function that spawns particles over time and says when the effect is done. The system gives the
// script its Lua API, compiles the script's statements into particle programs, keeps the particles,
// runs the programs at every update and has its renderer draw the live particles.
//
// Each system has a Lua state of its own; with the setting "lpsonescript" all share one, where
// each system's update function is kept as "Update<number>" and the Lua functions act on the
// system whose script runs (each set-up, start and update binds them to its system). With "nojit"
// a system's own state runs without the just-in-time compiler.
class TLuaParticleSystem {
public:
    // Particles a system may hold, and floats its records may take together.
    static constexpr int kMaxParticles = 1 << 20;
    static constexpr int64_t kMaxRecordFloats = int64_t(1) << 26;

    // Draws with the given renderer (not owned), or with a 2D particle renderer of its own.
    explicit TLuaParticleSystem(TParticleRenderer* renderer = nullptr);
    virtual ~TLuaParticleSystem();
    TLuaParticleSystem(const TLuaParticleSystem&) = delete;
    TLuaParticleSystem& operator=(const TLuaParticleSystem&) = delete;

    // Sets the script up (again): programs, members and particles go; the Lua functions, the
    // particle library and the renderer's members are set up afresh.
    void InitScript();
    // Makes a game-side function (not owned; it must outlive the system's programs) a read-only
    // particle member under the global name; call after InitScript and before Init. Answers the
    // member's offset, -(its number from 1).
    int SetParticleMember(const str& name, TParticleFunction* function);

    // Runs an effect: a Lua text, or the asset name of an effect file when the text contains
    // ".lua". False when that file does not exist or does not compile; Lua errors while it runs
    // are logged and the effect goes on.
    virtual bool Init(const str& script);
    // One update: the script's Update with the step in seconds, then the animation program.
    virtual void Update(uint32_t stepMs);
    // Draws the live particles at the origin (inside the renderer's 2D drawing).
    void Render(const TVec3& origin);

    bool IsDone() const { return m_done; }
    void SetDone() { m_done = true; }

    TParticleRenderer& GetRenderer() const { return *m_renderer; }
    const TParticleCollection& GetCollection() const { return *m_collection; }
    TParticleProgramSet& GetPrograms() { return m_programs; }
    lua_State* GetLuaState() const;
    // -1 unless the systems share one script.
    int GetSystemNumber() const { return m_systemNumber; }

    // --- What the Lua functions do (TLuaParticleSystemLua.cpp binds them) ---
    void SetNumParticles(int count);
    void SetTextureByName(const str& name);
    void CreateParticles(float count);
    // The offset of a new member of n floats, or -1 when it does not fit.
    int AllocateMember(int n);
    TParticleCompiler& GetCompiler() { return *m_compiler; }
    // A new function of a registered name, or null.
    std::shared_ptr<TParticleFunction> CreateFunction(const str& name) const;

private:
    void FreeRecords();
    // The script folder joined to a name.
    str InFolder(const str& name) const { return m_scriptFolder + name; }

    TParticleRenderer* m_renderer;
    std::unique_ptr<TParticleRenderer> m_ownRenderer;
    std::unique_ptr<TParticleCollection> m_collection;
    TParticleScript* m_script = nullptr;
    int m_systemNumber = -1;
    str m_scriptFolder;
    std::vector<float> m_records;
    TParticleProgramSet m_programs;
    std::unique_ptr<TParticleCompiler> m_compiler;
    std::map<str, std::shared_ptr<TParticleFunction> (*)()> m_creators;
    float m_alphaFactor = 1.0f;
    bool m_done = false;
};

} // namespace TS50
