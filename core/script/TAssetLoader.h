#pragma once

#include "core/base/str.h"

#include <memory>
#include <vector>

namespace TS50 {

class TAsset;
class TAssetListFiles;
class TScript;
class TTextureAtlas;

// Loads what an asset list names and keeps it in memory until the loader goes. An asset list is
// a Lua script run in a state of its own, over the support library "assetloadersupport.lua":
// its table of file masks ("images/menu/", "-images/menu/big.png", AsAtlas{ name = "menuatlas",
// "images/icons/" }) names files of the file index; those grouped with AsAtlas are packed into
// a texture atlas, the others are loaded as assets of their own on the loader thread.
// Main thread only (the window script's "_Load" and "_Unload" drive it).
class TAssetLoader {
public:
    TAssetLoader();
    virtual ~TAssetLoader();
    TAssetLoader(const TAssetLoader&) = delete;
    TAssetLoader& operator=(const TAssetLoader&) = delete;

    // Runs the list script in a new Lua state and, when a table name is given, loads the global
    // table of that name. False when the script does not run, or the global is not a table.
    bool RunScript(const str& scriptFile, const str& tableName);
    // Closes the atlas groups still open, then queues the loads of the files gathered.
    void Start();
    // The next file of the file index after `previous` (from the start when it is empty) whose
    // name begins with the pattern; without recurse, files in deeper folders are passed over.
    // Empty at the end.
    virtual str GetNextFile(const str& pattern, const str& previous, bool recurse);

    // The list script's functions ("_AddFiles", "SetFlags", "_StartAtlas", "_EndAtlas").
    // Every file the pattern gives is added to (or, with exclude, taken out of) the atlas group
    // being gathered, else the separate files; answers 0.
    int AddFiles(const str& pattern, bool exclude, bool recurse);
    void SetFlags(const str& prefix, const str& options);
    void StartAtlas(const str& name);
    // Closes one atlas group; closing the outermost builds its atlas.
    void EndAtlas();

    const std::vector<std::shared_ptr<TAsset>>& GetLoadedAssets() const { return m_loadedAssets; }
    const std::vector<std::shared_ptr<TTextureAtlas>>& GetAtlases() const { return m_atlases; }

private:
    void RegisterFunctions(TScript& script);
    void LoadPending();

    std::unique_ptr<TAssetListFiles> m_files;
    std::vector<std::shared_ptr<TTextureAtlas>> m_atlases;
    std::vector<std::shared_ptr<TAsset>> m_loadedAssets;
};

} // namespace TS50
