// Asset-list scripts: the input is a list script, run with the table "list" over a small file
// index (pictures in folders, animations with their images, a sound) and then loaded; assets are
// only named, never read. Any script runs, loops and functions included: its state gets an
// instruction and memory budget (fuzz/support/FuzzLuaLimits.h). Checked: every file loaded is a
// file of the index; once the list has loaded, no atlas group is left open; and, when the script
// did not call Start itself, no file is loaded twice and no animation's image is loaded beside
// the animation.
#include "core/asset/AssetOptions.h"
#include "core/asset/TAsset.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FileFunctions.h"
#include "core/files/FilePaths.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TTextureAtlasData.h"
#include "core/script/TAssetLoader.h"
#include "core/script/TScript.h"
#include "core/script/TScriptCode.h"
#include "core/system/Settings.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "fuzz/support/FuzzLuaLimits.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <set>
#include <string>

using namespace TS50;

namespace {

const char* const kFiles[] = {"images/menu/a.png",  "images/menu/big.png", "images/menu/sub/deep.png",
                              "images/icons/a.png", "images/icons/b.png",  "fx/burst.xml",
                              "fx/burst.png",       "fx/burst_2.png",      "fx/burstbig.xml",
                              "fx/burstbig.png",    "audio/click.ogg",     "audio/clicks.ogg"};

// Whether the script called Start, which loads what was gathered so far (so that later loads may
// name a file again).
bool gStartCalled = false;

int CountedStart(lua_State* L) {
    gStartCalled = true;
    lua_pushvalue(L, lua_upvalueindex(1));
    lua_insert(L, 1);
    lua_call(L, lua_gettop(L) - 1, LUA_MULTRET);
    return lua_gettop(L);
}

// The globals' __newindex: the loader's Start, when it is registered, is wrapped to be counted.
int WrapStart(lua_State* L) {
    if (lua_type(L, 2) == LUA_TSTRING && std::strcmp(lua_tostring(L, 2), "Start") == 0 &&
        lua_isfunction(L, 3)) {
        lua_pushvalue(L, 3);
        lua_pushcclosure(L, &CountedStart, 1);
        lua_replace(L, 3);
    }
    lua_rawset(L, 1);
    return 0;
}

void PrepareState(lua_State* L) {
    FuzzLuaLimits::Apply(L);
    lua_newtable(L);
    lua_pushcfunction(L, &WrapStart);
    lua_setfield(L, -2, "__newindex");
    lua_setmetatable(L, LUA_GLOBALSINDEX);
}

class TNamedAsset : public TAsset {
public:
    explicit TNamedAsset(const str& request) : request(request) {}
    const str request;
};

bool EndsWith(const std::string& text, const char* suffix) {
    const size_t length = std::strlen(suffix);
    return text.size() >= length && text.compare(text.size() - length, length, suffix) == 0;
}

void CheckLoads(const TAssetLoader& loader, bool checkCompanions) {
    std::set<std::string> loaded;
    for (const auto& asset : loader.GetLoadedAssets()) {
        // An empty mask takes the whole index, the list itself (compiled script code) included.
        const auto* named = dynamic_cast<const TNamedAsset*>(asset.get());
        if (!named) continue;
        const str file = StripAssetOptions(named->request);
        if (!FileExists(file)) std::abort();
        if (!loaded.insert(file.CStr()).second && checkCompanions) std::abort();
    }
    if (!checkCompanions) return;
    for (const std::string& animation : loaded) {
        if (!EndsWith(animation, ".xml")) continue;
        const std::string base = animation.substr(0, animation.size() - 4);
        for (const std::string& file : loaded)
            if (file.compare(0, base.size(), base) == 0 && !EndsWith(file, ".xml") && !EndsWith(file, ".anm"))
                std::abort();
    }
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    static const bool prepared = [] {
        // The budget is counted in the interpreter.
        SetSetting("nojit", "1");
        TScript::SetNewStateHook(&PrepareState);
        return true;
    }();
    (void)prepared;
    FuzzLuaLimits::Reset();
    gStartCalled = false;

    static const char kByte = 'x';
    for (const char* file : kFiles)
        RegisterMemoryFile(str(file), &kByte, 1);
    {
        TAssetManager manager;
        for (const char* extension : {"png", "ogg", "xml"})
            manager.SetAssetCreator(
                extension, [](const str& request) { return std::make_shared<TNamedAsset>(request); });
        FuzzInputFile input("lists/list.lua", data, size);
        TAssetLoader loader;
        loader.RunScript(input.Name(), str("list"));
        loader.Start();
        const size_t atlases = loader.GetAtlases().size();
        const size_t loads = loader.GetLoadedAssets().size();
        for (const auto& atlas : loader.GetAtlases())
            if (!atlas->GetData().closed.load()) std::abort();
        CheckLoads(loader, !gStartCalled);
        // Everything was loaded, and no group stayed open to be built later.
        loader.Start();
        if (loader.GetAtlases().size() != atlases || loader.GetLoadedAssets().size() != loads) std::abort();
    }
    ClearScriptCodeCache();
    for (const char* file : kFiles)
        RegisterMemoryFile(str(file), nullptr, 0);
    return 0;
}
