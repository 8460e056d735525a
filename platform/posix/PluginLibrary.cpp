#include "platform/posix/PluginLibrary.h"

#include "core/base/TTraceLog.h"
#include "platform/posix/LibraryCollation.h"

#include <climits>
#include <cstdlib>
#include <sys/stat.h>
#include <unistd.h>

namespace TS50 {

std::string WhoElseCanWrite(const std::string& path) {
    char buffer[PATH_MAX];
    if (!realpath(path.c_str(), buffer)) return path + " does not exist";
    struct stat info {};
    if (stat(buffer, &info) != 0) return std::string(buffer) + " cannot be examined";
    if (info.st_mode & (S_IWGRP | S_IWOTH)) return std::string(buffer) + " is writable by other users";
    if (info.st_uid != 0 && info.st_uid != geteuid()) return std::string(buffer) + " belongs to another user";
    return std::string();
}

namespace {

// OpenLibraryModule when neither the folder nor the file can be changed by anyone else; the log
// names what was refused as `what`.
std::unique_ptr<TLibraryModule> OpenUnchangeable(const str& folder, const str& fileName, const char* what) {
    std::string directory = folder.CStr();
    if (!directory.empty() && directory.back() != '/') directory += '/';
    for (const std::string& path : {directory, directory + fileName.CStr()}) {
        const std::string reason = WhoElseCanWrite(path);
        if (!reason.empty()) {
            TraceLog(str::Printf("%s %s refused: %s", what, fileName.CStr(), reason.c_str()));
            return nullptr;
        }
    }
    return OpenLibraryModule(folder, fileName);
}

} // namespace

std::unique_ptr<TLibraryModule> OpenPluginModule(const str& folder, const str& fileName) {
    return OpenUnchangeable(folder, fileName, "Plug-in module");
}

std::unique_ptr<TLibraryModule> OpenProtectedLibrary(const str& folder, const str& fileName) {
    return OpenUnchangeable(folder, fileName, "Library");
}

} // namespace TS50
