/*
 * Runs an asset list as Lua and turns the file masks it names into loaded assets and atlases.
 * RunScript creates a short-lived state whose registered functions call back into this loader, and
 * the names they pass gather in m_files. Nothing loads until Start is called, which RunScript does
 * not do itself. Start closes open atlas groups first, then loads the pending files; the results
 * stay in m_atlases and m_loadedAssets after the Lua state is gone.
 */
#include "core/script/TAssetLoader.h"

#include "core/asset/TAsset.h"
#include "core/asset/TAssetListFiles.h"
#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/render/TTextureAtlas.h"
#include "core/script/EmbeddedScripts.h"
#include "core/script/TScript.h"

#include <cstring>

namespace TS50 {

namespace {

const char* const kSupportScript = "engine/assetloadersupport.lua";
const char* const kSupportChunkName = "assetloadersupport.lua";

// Pushes the global of that name, looked up without metamethods: the list script may have given
// the globals table some, and nothing here runs protected.
void PushRawGlobal(lua_State* L, const str& name) {
    LuaPush(L, name);
    lua_rawget(L, LUA_GLOBALSINDEX);
}

} // namespace

TAssetLoader::TAssetLoader() : m_files(std::make_unique<TAssetListFiles>()) {}

// Defined here because the header only forward-declares TAssetListFiles, and unique_ptr needs the
// complete type to delete it.
TAssetLoader::~TAssetLoader() = default;

void TAssetLoader::RegisterFunctions(TScript& script) {
    script.RegisterFunction("_AddFiles", this, &TAssetLoader::AddFiles);
    script.RegisterFunction("SetFlags", this, &TAssetLoader::SetFlags);
    script.RegisterFunction("Start", this, &TAssetLoader::Start);
    script.RegisterFunction("GetNextFile", this, &TAssetLoader::GetNextFile);
    script.RegisterFunction("_StartAtlas", this, &TAssetLoader::StartAtlas);
    script.RegisterFunction("_EndAtlas", this, &TAssetLoader::EndAtlas);
}

bool TAssetLoader::RunScript(const str& scriptFile, const str& tableName) {
    // The state lives for this call only; what the script gathers stays here.
    TScript script;
    lua_State* L = script.GetOwnState();
    RegisterFunctions(script);
    if (const char* support = FindEmbeddedScript(kSupportScript)) {
        if (luaL_loadbuffer(L, support, std::strlen(support), kSupportChunkName) == 0) lua_pcall(L, 0, 0, 0);
        lua_settop(L, 0);
    }
    if (!script.RunScript(scriptFile)) return false;
    if (tableName.IsEmpty()) return true;
    // With the stack emptied, the handler lands at index 1, Load at 2 and the table at 3, which is
    // what the 1 passed last to lua_pcall relies on.
    lua_settop(L, 0);
    PushRawGlobal(L, str("_ALERT"));
    PushRawGlobal(L, str("Load"));
    PushRawGlobal(L, tableName);
    const bool isTable = lua_istable(L, -1);
    // Errors inside Load go to the error handler, and the files gathered before them stay.
    if (isTable) lua_pcall(L, 1, 0, 1);
    lua_settop(L, 0);
    // Reports only that the table exists; an error raised inside Load still answers true.
    return isTable;
}

void TAssetLoader::Start() {
    while (m_files->GetAtlasDepth() > 0)
        EndAtlas();
    LoadPending();
}

str TAssetLoader::GetNextFile(const str& pattern, const str& previous, bool recurse) {
    str cursor = previous;
    return FindFiles(pattern, cursor, recurse) ? cursor : str();
}

int TAssetLoader::AddFiles(const str& pattern, bool exclude, bool recurse) {
    // Each file found is the cursor for the next search, and an empty name ends the loop.
    for (str file = GetNextFile(pattern, str(), recurse); !file.IsEmpty();
         file = GetNextFile(pattern, file, recurse)) {
        if (exclude)
            m_files->Exclude(file);
        else
            m_files->Include(file);
    }
    return 0;
}

void TAssetLoader::SetFlags(const str& prefix, const str& options) {
    m_files->SetFlags(prefix, options);
}

void TAssetLoader::StartAtlas(const str& name) {
    m_files->StartAtlas(name);
}

void TAssetLoader::EndAtlas() {
    str name;
    std::vector<str> files;
    // Closing an inner group, or one that gathered no files, ends here without creating an atlas.
    if (!m_files->EndAtlas(name, files) || files.empty()) return;
    std::shared_ptr<TTextureAtlas> atlas = TTextureAtlas::Create(name);
    m_atlases.push_back(atlas);
    for (const str& file : files)
        atlas->AddFile(file);
    atlas->Close(false);
}

void TAssetLoader::LoadPending() {
    if (!m_files->HasPending()) return;
    TAssetManager* manager = PeekAssetManager();
    for (const str& file : m_files->TakePending()) {
        // Without an asset manager every pending file is logged as failed, and since TakePending
        // has already been called, the failed names are not put back.
        std::shared_ptr<TAsset> asset = manager ? manager->LoadAsset(file, false, false) : nullptr;
        if (asset)
            m_loadedAssets.push_back(std::move(asset));
        else
            TraceLog(str::Printf("TAssetLoader Failed to load %s", file.CStr()));
    }
}

} // namespace TS50
