/*
 * Picks the plug-in files of one folder, then loads them in a second pass. Collecting the paths
 * first lets them be sorted, so the order of loading and of handler registration does not depend
 * on how the directory happens to be read.
 */
#include "platform/sdl/PluginScan.h"

#include "core/base/TTraceLog.h"
#include "core/system/TGameState.h"
#include "core/system/TOnlineSubsystem.h"

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace TS50 {

int LoadPluginModules(const str& programFolder, TOnlineSubsystem& online, TGameState& state) {
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(programFolder.CStr(), error);
    if (error) return 0;
    std::vector<std::filesystem::path> modules;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        // The length test drops a file named just ".hvmod", which has exactly 6 characters.
        if (name.size() <= 6 || !name.ends_with(".hvmod") || !entry.is_regular_file(error)) continue;
        if (name == "tallyline.hvmod") {
            TraceLog("Plug-in module tallyline.hvmod is not a module; not loaded.");
            continue;
        }
        // A link that leads out of the program folder is not the program's.
        const std::filesystem::path real = std::filesystem::canonical(entry.path(), error);
        // Both sides are canonical, so a plain comparison is enough; a link into a subfolder fails
        // it too.
        if (error || real.parent_path() != folder) {
            TraceLog(
                str::Printf("Plug-in module %s is not in the program folder; not loaded.", name.c_str()));
            continue;
        }
        modules.push_back(real);
    }
    std::sort(modules.begin(), modules.end());
    int loaded = 0;
    for (const auto& path : modules) {
        // A module that yields no handler is not counted, and the rest are still tried.
        if (auto handler = online.LoadPlugin(str(path.c_str()))) {
            state.AddHandler(std::move(handler));
            ++loaded;
        }
    }
    return loaded;
}

} // namespace TS50
