#pragma once

#include "core/base/str.h"
#include "core/online/TModuleHandler.h"
#include "core/system/TGameStateHandler.h"
#include "core/system/TLibraryModule.h"

#include <functional>
#include <memory>

namespace TS50 {

// A game-state handler supplied by a plug-in module (TModuleHandler): a shared library in the
// program folder, loaded by its absolute path, whose "CreateHandler" object gets every change,
// read and question of the game-state table. The library stays loaded while the object lives and
// until this handler is destroyed, also after a failed load.
class TDllGameState : public TGameStateHandler {
public:
    // Loads a library (a plain file name) from a folder; null when it does not load.
    using TModuleOpener =
        std::function<std::unique_ptr<TLibraryModule>(const str& folder, const str& fileName)>;

    explicit TDllGameState(TModuleOpener open);
    // Destroys the module's object through "DestroyHandler", then unloads the library.
    ~TDllGameState() override;
    TDllGameState(const TDllGameState&) = delete;
    TDllGameState& operator=(const TDllGameState&) = delete;

    // Loads the module at an engine path or absolute disk path and creates its object. False,
    // with the reason in GetError, when the path does not resolve to a disk file, the library does
    // not load, either entry is missing ("CreateHandler" is then never called) or it makes no
    // object.
    bool LoadModule(const str& path);
    const str& GetError() const { return m_error; }
    bool IsLoaded() const { return m_handler != nullptr; }

    // Forwarded to the module's object; without one: false, the value unchanged, false.
    bool OnStateSet(const str& key, const str& value) override;
    str FilterState(const str& key, const str& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPauseGame() override;

private:
    bool Fail(const char* reason);

    TModuleOpener m_open;
    std::unique_ptr<TLibraryModule> m_library;
    TCreateHandlerFunc m_create = nullptr;
    TDestroyHandlerFunc m_destroy = nullptr;
    TModuleHandler* m_handler = nullptr;
    str m_error;
};

} // namespace TS50
