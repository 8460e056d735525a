#include "platform/posix/PluginLibrary.h"

#include "core/base/TTraceLog.h"
#include "platform/posix/TDynamicLibrary.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace TS50 {

namespace {

class TPosixLibraryModule : public TLibraryModule {
public:
    void* GetSymbol(const char* name) const override { return library.GetSymbol(name); }
    TDynamicLibrary library;
};

// Refusals made while the trace log has no folder yet; a handful at most (one a library).
constexpr size_t kMostHeldRefusals = 16;
std::mutex gHeldMutex;
std::vector<str> gHeldRefusals;

void LogRefusal(const str& line) {
    std::lock_guard<std::mutex> lock(gHeldMutex);
    if (!GetLogPath().IsEmpty()) {
        TraceLog(line);
        return;
    }
    if (gHeldRefusals.size() < kMostHeldRefusals) gHeldRefusals.push_back(line);
}

std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}

// The folders from the root down to the resolved path, and the path itself.
std::vector<std::string> StepsDown(const std::string& real) {
    std::vector<std::string> steps{"/"};
    for (size_t at = real.find('/', 1);; at = real.find('/', at + 1)) {
        if (at == std::string::npos) {
            if (real != "/") steps.push_back(real);
            return steps;
        }
        steps.push_back(real.substr(0, at));
    }
}

// Why someone else could change the file or folder at the resolved path, naming the first file or
// folder on its way that lets them; empty when nobody can.
std::string WhoElseCanChange(const std::string& real) {
    // Whoever can change a folder on the way can put another file in the place of the one below.
    for (const std::string& step : StepsDown(real)) {
        struct stat info {};
        if (stat(step.c_str(), &info) != 0) return step + " cannot be examined";
        // In a folder with the sticky bit (a shared folder such as /tmp) others may add entries but
        // not rename or remove ours.
        const bool shared = S_ISDIR(info.st_mode) && (info.st_mode & S_ISVTX);
        if ((info.st_mode & (S_IWGRP | S_IWOTH)) && !shared) return step + " is writable by other users";
        if (info.st_uid != 0 && info.st_uid != geteuid()) return step + " belongs to another user";
    }
    return std::string();
}

// OpenLibraryModule when nobody else can change the file or a folder on its way; the log names
// what was refused as `what`, and why.
std::unique_ptr<TLibraryModule> OpenUnchangeable(const str& folder, const str& fileName, const char* what) {
    auto refuse = [&](const std::string& reason) -> std::unique_ptr<TLibraryModule> {
        LogRefusal(str::Printf("%s %s refused: %s", what, fileName.CStr(), reason.c_str()));
        return nullptr;
    };
    const std::string name = fileName.CStr();
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..")
        return refuse("\"" + name + "\" is not a plain file name");
    std::string directory = folder.CStr();
    // Without a program folder there is nothing beside the program (and a bare name would be looked
    // up in the current folder).
    if (directory.empty()) return nullptr;
    if (directory.back() != '/') directory += '/';
    const std::string path = directory + name;
    // No such file (or folder): nothing to refuse. A link that leads nowhere is refused below.
    struct stat entry {};
    if (lstat(path.c_str(), &entry) != 0 && (errno == ENOENT || errno == ENOTDIR)) return nullptr;
    const std::string realFolder = RealPath(directory);
    if (realFolder.empty()) return refuse(directory + " does not exist");
    const std::string realFile = RealPath(path);
    if (realFile.empty()) return refuse(path + " does not exist");
    if (!TDynamicLibrary::IsInsideFolder(realFile, realFolder))
        return refuse(path + " is a link that leads outside " + directory);
    const std::string reason = WhoElseCanChange(realFile);
    if (!reason.empty()) return refuse(reason);
    // The resolved path is loaded: nobody else can change a folder on its way, so it still leads to
    // the file examined, whatever becomes of the links that led to it.
    const size_t slash = realFile.rfind('/');
    return OpenLibraryModule(realFile.substr(0, slash + 1).c_str(), realFile.substr(slash + 1).c_str());
}

} // namespace

std::unique_ptr<TLibraryModule> OpenLibraryModule(const str& folder, const str& fileName) {
    auto module = std::make_unique<TPosixLibraryModule>();
    if (!module->library.OpenFromFolder(folder.CStr(), fileName.CStr())) return nullptr;
    return module;
}

std::unique_ptr<TLibraryModule> OpenPluginModule(const str& folder, const str& fileName) {
    return OpenUnchangeable(folder, fileName, "Plug-in module");
}

std::unique_ptr<TLibraryModule> OpenProtectedLibrary(const str& folder, const str& fileName) {
    return OpenUnchangeable(folder, fileName, "Library");
}

void LogHeldLibraryRefusals() {
    std::lock_guard<std::mutex> lock(gHeldMutex);
    if (GetLogPath().IsEmpty()) return;
    for (const str& line : gHeldRefusals)
        TraceLog(line);
    gHeldRefusals.clear();
}

} // namespace TS50
