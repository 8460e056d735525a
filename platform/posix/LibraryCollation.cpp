#include "platform/posix/LibraryCollation.h"

#include "platform/posix/PluginLibrary.h"

#include <mutex>
#include <utility>
#include <vector>

namespace TS50 {

namespace {

std::mutex gFolderMutex;
std::string gProgramFolder;

TCollateFunc FindCollationOnce() {
    std::string folder;
    {
        std::lock_guard<std::mutex> lock(gFolderMutex);
        folder = gProgramFolder;
    }
    // Every handler found is kept for the rest of the run: a comparison on another thread may
    // still be calling into a library found earlier.
    static std::vector<std::unique_ptr<TDllCollateHandler>> kept;
    auto handler = FindLibraryCollation(str(folder.c_str()));
    if (!handler) return nullptr;
    kept.push_back(std::move(handler));
    return kept.back()->GetFunction();
}

} // namespace

std::unique_ptr<TDllCollateHandler> FindLibraryCollation(const str& programFolder) {
    return FindDllCollateHandler(programFolder, &OpenProtectedLibrary);
}

void InstallLibraryCollation(const std::string& programFolder) {
    {
        std::lock_guard<std::mutex> lock(gFolderMutex);
        gProgramFolder = programFolder;
    }
    SetCollateFinder(&FindCollationOnce);
}

} // namespace TS50
