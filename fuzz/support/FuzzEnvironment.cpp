/*
 * Does its set-up in function-local statics, so the first call does the work and later ones find
 * it done.
 */
#include "fuzz/support/FuzzEnvironment.h"

#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "platform/posix/TPosixFileSystem.h"

#include <filesystem>
#include <unistd.h>

namespace TS50 {

const std::string& FuzzEnvironment::ScratchFolder() {
    static const std::string folder = [] {
        // The process id keeps harnesses running side by side out of each other's folder.
        const auto path = std::filesystem::temp_directory_path() / ("ts-fuzz-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path / "user");
        return path.string();
    }();
    return folder;
}

void FuzzEnvironment::Prepare() {
    static const bool prepared = [] {
        TPosixFileSystem::BindDefault();
        // Making the folder string before atexit is called means it is destroyed after the
        // handler, which still reads it.
        const std::string& scratch = ScratchFolder();
        SetFolderRoots((scratch + "/user").c_str(), (scratch + "/common").c_str(),
                       (scratch + "/desktop").c_str());
        SetLogFolder(nullptr);
        // The scratch folder goes with the process.
        std::atexit([] {
            std::error_code error;
            std::filesystem::remove_all(ScratchFolder(), error);
        });
        return true;
    }();
    (void)prepared;
}

} // namespace TS50
