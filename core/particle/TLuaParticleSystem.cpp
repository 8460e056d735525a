/*
 * Runs one particle effect from its Lua script. InitScript prepares the Lua state, Init runs the
 * script that fills the programs and sizes the records, Update calls the script's update function
 * and then animates, and Render draws the live particles. With a shared script the Lua state is
 * counted across systems through the globals below, and its functions are bound to this system
 * again before its script runs. The collection works on the floats in m_records, so it is cleared
 * before they are freed or resized.
 */
#include "core/particle/TLuaParticleSystem.h"

#include "core/asset/TAssetManager.h"
#include "core/files/FileFunctions.h"
#include "core/particle/ParticleFunctionTable.h"
#include "core/particle/ParticleScripts.h"
#include "core/particle/T2dParticleRenderer.h"
#include "core/particle/TFailure.h"
#include "core/particle/TLuaParticleSystemLua.h"
#include "core/particle/TParticleCompiler.h"
#include "core/particle/TParticleMember.h"
#include "core/particle/TParticleRandom.h"
#include "core/particle/TParticleRenderer.h"
#include "core/particle/TParticleScript.h"
#include "core/render/TTexture.h"
#include "core/system/Settings.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

namespace TS50 {

namespace {

// The script all systems share with "lpsonescript", how many systems use it, and the number the
// next system takes.
TParticleScript* gSharedScript = nullptr;
int gSharedUsers = 0;
// Counts up and is not given back, so a new system does not take over the "Update<number>" of one
// that still lives.
int gNextSystemNumber = 0;

bool SharesScript() {
    return GetSettingBool(Setting::kLpsOneScript);
}

// An asset that exists and, loaded at once if it was not, did not fail: of whatever kind.
bool IsUsable(const std::shared_ptr<TAsset>& asset) {
    if (!asset) return false;
    if (asset->GetLoadState() == kNotLoaded) asset->EnsureLoaded();
    return asset->GetLoadState() != kLoadFailed;
}

// Makes the global function of a particle function: it builds the value with CreateValue. The
// name arrives as a value.
const char* const kValueFunctionMaker = "local name = ...\n"
                                        "return function(...) return CreateValue(name, {...}) end\n";

// The loaded chunk is a maker: called with a name, it returns the closure that becomes the global
// of that name. A name that fails is skipped and the rest are still defined.
void DefineValueFunctions(lua_State* L) {
    const int top = lua_gettop(L);
    if (luaL_loadbuffer(L, kValueFunctionMaker, std::strlen(kValueFunctionMaker), "CreateValue functions") ==
        0) {
        for (const TParticleFunctionName& entry : ParticleFunctionNames()) {
            // lua_pcall consumes the function it calls, so a copy is called and the chunk stays
            // for the next name.
            lua_pushvalue(L, -1);
            lua_pushstring(L, entry.name);
            if (lua_pcall(L, 1, 1, 0) == 0)
                lua_setfield(L, LUA_GLOBALSINDEX, entry.name);
            else
                lua_pop(L, 1);
        }
    }
    // Drops the chunk, or the error message if it did not load.
    lua_settop(L, top);
}

} // namespace

// m_programs is declared before m_compiler, so it is already built when its pending program is
// handed over; the order of the members matters here.
TLuaParticleSystem::TLuaParticleSystem(TParticleRenderer* renderer)
    : m_renderer(renderer), m_collection(std::make_unique<TParticleCollection>()),
      m_compiler(std::make_unique<TParticleCompiler>(*this, m_programs.GetPendingProgram())) {
    if (!m_renderer) {
        m_ownRenderer = std::make_unique<T2dParticleRenderer>();
        m_renderer = m_ownRenderer.get();
    }
    TParticleRandom::AddUser();
    if (SharesScript()) m_systemNumber = gNextSystemNumber++;
    InitScript();
}

TLuaParticleSystem::~TLuaParticleSystem() {
    TParticleRandom::RemoveUser();
    // The last user deletes the shared state. Before that the state lives on for the others, and
    // just this system's traces are taken out of it.
    if (m_script && m_script == gSharedScript) {
        if (--gSharedUsers == 0) {
            delete gSharedScript;
            gSharedScript = nullptr;
        } else {
            lua_State* L = m_script->GetLuaState();
            lua_pushnil(L);
            lua_setfield(L, LUA_GLOBALSINDEX, str::Printf("Update%d", m_systemNumber).CStr());
            // Functions still bound to this system are left bound to none.
            ForgetParticleSystem(L, this);
            // Setting the global to nil has only made the update function unreachable; a full
            // collection frees it now.
            lua_gc(L, LUA_GCCOLLECT, 0);
        }
    } else {
        delete m_script;
    }
    m_script = nullptr;
    // m_records is declared after m_collection and so is destroyed before it; the collection is
    // cleared while its floats still exist.
    m_collection->Clear();
}

lua_State* TLuaParticleSystem::GetLuaState() const {
    return m_script ? m_script->GetLuaState() : nullptr;
}

void TLuaParticleSystem::InitScript() {
    m_programs.Clear();
    m_collection->Clear();
    FreeRecords();

    bool fresh = false;
    // A second system finds the shared state here, raises the count from 1 to 2 and leaves `fresh`
    // false. A system that already uses it keeps both state and count, so setting up again does
    // not count it twice.
    if (SharesScript() && gSharedScript) {
        if (m_script != gSharedScript) {
            delete m_script;
            m_script = gSharedScript;
            ++gSharedUsers;
        }
    } else {
        // Reached when sharing is off or no shared state exists yet. A system that was sharing
        // gives up its place in the count instead of deleting a state others may use.
        if (m_script && m_script == gSharedScript) {
            if (--gSharedUsers == 0) {
                delete gSharedScript;
                gSharedScript = nullptr;
            }
        } else {
            delete m_script;
        }
        m_script = new TParticleScript(GetSettingBool(Setting::kNoJit));
        // Just a new state needs the metatable, the random functions and the library; a joined
        // state got them from the system that made it.
        fresh = true;
        TParticleMember::CreateMetatable(m_script->GetLuaState());
        RegisterParticleRandomFunctions(m_script->GetLuaState());
        if (SharesScript()) {
            gSharedScript = m_script;
            gSharedUsers = 1;
        }
    }
    lua_State* L = m_script->GetLuaState();

    m_creators.clear();
    // Operators and functions can both be created by name, but only the second list also becomes
    // Lua globals. A name in both lists would get the creator of the second, as the later
    // assignment wins.
    for (const auto* list : {&ParticleOperatorNames(), &ParticleFunctionNames()})
        for (const TParticleFunctionName& entry : *list)
            m_creators[str(entry.name)] = entry.create;
    DefineValueFunctions(L);
    // Bound before the library and the renderer's text run, so that calls they make act on this
    // system.
    RegisterParticleSystemFunctions(L, this);

    if (fresh) {
        const char* library = FindParticleScript("engine/particle/particles.lua");
        if (library) m_script->DoString(str(library), "particles.lua");
    }
    str init;
    m_renderer->GetInitText(init);
    m_script->DoString(init, "TLuaParticleSystem ParticleRenderer init string");
}

int TLuaParticleSystem::SetParticleMember(const str& name, TParticleFunction* function) {
    if (!function) return 0;
    const int offset = m_programs.RegisterFunction(function);
    const int size = function->ResultSize(0, nullptr);
    lua_State* L = m_script->GetLuaState();
    // The size is stored unsigned, so a negative one is held to 0; -1 would otherwise become
    // 65535.
    TParticleMember::Push(L, {static_cast<int16_t>(offset), static_cast<uint16_t>(size < 0 ? 0 : size)});
    lua_setfield(L, LUA_GLOBALSINDEX, name.CStr());
    function->SetName(name);
    return offset;
}

bool TLuaParticleSystem::Init(const str& script) {
    m_programs.ResetPendingParticles();
    // In a shared state the functions may still be bound to the system that ran last. A state of
    // its own keeps the binding made by InitScript.
    if (m_systemNumber >= 0) RegisterParticleSystemFunctions(m_script->GetLuaState(), this);
    if (script.Find(".lua") < 0) {
        m_script->DoString(script);
    } else {
        if (!FileExists(script)) return false;
        // "fx/a/b.lua" gives the folder "fx/a/", and a name without a slash gives an empty one. A
        // script passed as text leaves the earlier folder in place.
        const int slash = script.FindChar('/', str::kBackwards);
        m_scriptFolder = slash >= 0 ? script.Substr(0, slash + 1) : str();
        // Modules the script requires are found beside it first, then under "fx/".
        m_script->SetPackagePath(m_scriptFolder + "?;fx/?");
        if (!m_script->LoadFile(script)) return false;
        m_script->Call(0, script.CStr());
    }
    if (m_systemNumber >= 0) {
        // This system's Update keeps its own name in the shared state.
        lua_State* L = m_script->GetLuaState();
        // Copied right after the run, because the next effect started in this state may define
        // "Update" anew.
        lua_getfield(L, LUA_GLOBALSINDEX, "Update");
        lua_setfield(L, LUA_GLOBALSINDEX, str::Printf("Update%d", m_systemNumber).CStr());
    }
    // Cleared after the script has run, so a Done called by its top-level code does not last; one
    // called from a later Update does.
    m_done = false;
    return true;
}

void TLuaParticleSystem::Update(uint32_t stepMs) {
    const float seconds = static_cast<float>(stepMs) / 1000.0f;
    // The seconds reach the script as "%f" writes them: rounded to six decimals (exactly, as the
    // float times 10^6 is exact in a double).
    const double argument = std::nearbyint(static_cast<double>(seconds) * 1e6) / 1e6;
    lua_State* L = m_script->GetLuaState();
    str function("Update");
    if (m_systemNumber >= 0) {
        RegisterParticleSystemFunctions(L, this);
        function = str::Printf("Update%d", m_systemNumber);
    }
    lua_getfield(L, LUA_GLOBALSINDEX, function.CStr());
    lua_pushnumber(L, argument);
    m_script->Call(1, function.CStr());
    // Runs after the script, so particles spawned in this step are already in the collection.
    m_programs.Animate(stepMs, *m_collection);
}

void TLuaParticleSystem::Render(const TVec3& origin) {
    if (m_collection->GetLiveCount() > 0) m_renderer->Draw(origin, m_alphaFactor, *m_collection);
}

void TLuaParticleSystem::FreeRecords() {
    m_records.clear();
    // clear alone keeps the capacity; this asks for the memory back.
    m_records.shrink_to_fit();
}

void TLuaParticleSystem::SetNumParticles(int count) {
    // The record size is taken as it stands now, so a member allocated later is not counted in
    // this block.
    const int floats = m_programs.GetFloatsPerParticle();
    int wanted = count < 0 ? 0 : count;
    if (wanted > kMaxParticles ||
        static_cast<int64_t>(TParticleCollection::BlockFloats(wanted, floats)) > kMaxRecordFloats) {
        // With 100 floats per particle, 67108864 / 100 allows 671088 particles, which is below
        // kMaxParticles and so decides; the result is then rounded down to whole tiles. With no
        // floats, kMaxParticles alone limits the count and the division by zero is avoided.
        const int64_t byFloats = floats > 0 ? kMaxRecordFloats / floats : kMaxParticles;
        wanted = static_cast<int>(std::min<int64_t>(kMaxParticles, byFloats) / TParticleCollection::kTile *
                                  TParticleCollection::kTile);
        TS_PARTICLE_FAILURE(str::Printf("SetNumParticles: %d particles asked, %d made", count, wanted));
    }
    // Cleared first, since the assign below may move the floats the collection points to.
    m_collection->Clear();
    m_records.assign(TParticleCollection::BlockFloats(wanted, floats), 0.0f);
    m_collection->Allocate(wanted, floats, m_records.data());
}

void TLuaParticleSystem::SetTextureByName(const str& name) {
    TAssetManager* manager = PeekAssetManager();
    if (!manager) return;
    // Cached under the name or beside the script, else made from a file found for either. The
    // first usable asset answers the name, also when it is no texture: the renderer then keeps
    // the texture it has.
    std::shared_ptr<TAsset> asset = manager->FindAsset(name);
    // With the folder "fx/a/", the name "dot" is looked up as "dot" and "fx/a/dot", then loaded in
    // the same order. Each step is skipped once an earlier one gave a usable asset.
    if (!IsUsable(asset)) asset = manager->FindAsset(InFolder(name));
    if (!IsUsable(asset)) asset = manager->LoadAsset(name, false, true);
    if (!IsUsable(asset)) asset = manager->LoadAsset(InFolder(name), false, true);
    if (!IsUsable(asset) || !asset->IsA(&TTexture::GetTypeTag)) return;
    m_renderer->SetTexture(std::static_pointer_cast<TTexture>(asset));
}

void TLuaParticleSystem::CreateParticles(float count) {
    // A count that is no number would stop every later creation.
    if (!std::isfinite(count)) return;
    m_programs.CreateParticles(count, *m_collection, m_renderer->GetDefaults(),
                               m_renderer->GetDefaultCount());
}

int TLuaParticleSystem::AllocateMember(int n) {
    const int offset = m_programs.AddMember(n);
    // The failure is logged here and the -1 still goes back, so the Lua side can answer the script
    // without a member.
    if (offset < 0)
        TS_PARTICLE_FAILURE(str::Printf("Allocate: %d more floats do not fit a particle of %d floats", n,
                                        m_programs.GetFloatsPerParticle()));
    return offset;
}

std::shared_ptr<TParticleFunction> TLuaParticleSystem::CreateFunction(const str& name) const {
    auto it = m_creators.find(name);
    return it == m_creators.end() ? nullptr : it->second();
}

} // namespace TS50
