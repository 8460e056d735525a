/*
 * Wraps one dlopen handle, loading a library only when its resolved path lies inside the given
 * folder. OpenFromFolder checks the name, then the location, then loads, and leaves the reason in
 * m_error when a step fails. The handle is null whenever nothing is loaded, which GetSymbol and
 * Close rely on.
 */
#include "platform/posix/TDynamicLibrary.h"

#include <climits>
#include <cstdlib>
#include <dlfcn.h>

namespace TS50 {

namespace {
std::string RealPath(const std::string& path) {
    char buffer[PATH_MAX];
    return realpath(path.c_str(), buffer) ? std::string(buffer) : std::string();
}
} // namespace

TDynamicLibrary::~TDynamicLibrary() {
    Close();
}

std::string TDynamicLibrary::NativeName(const std::string& name) {
    // A name that is just ".dll" stays as it is, since nothing would be left before the ending.
    if (name.size() > 4 && name.compare(name.size() - 4, 4, ".dll") == 0)
        return name.substr(0, name.size() - 4) + ".so";
    return name;
}

bool TDynamicLibrary::IsInsideFolder(const std::string& path, const std::string& folder) {
    const std::string file = RealPath(path);
    std::string root = RealPath(folder);
    if (file.empty() || root.empty()) return false;
    // The closing slash makes the prefix end at a folder boundary: without it "/opt/game2/x.so"
    // would pass as inside "/opt/game".
    if (root.back() != '/') root += '/';
    return file.compare(0, root.size(), root) == 0;
}

bool TDynamicLibrary::OpenFromFolder(const std::string& folder, const std::string& fileName) {
    // The earlier library goes first, even if this open then fails; symbols taken from it must no
    // longer be used.
    Close();
    if (fileName.empty() || fileName.find('/') != std::string::npos || fileName == "." || fileName == "..") {
        m_error = "not a plain file name: " + fileName;
        return false;
    }
    std::string path = folder;
    if (!path.empty() && path.back() != '/') path += '/';
    path += fileName;
    if (!IsInsideFolder(path, folder)) {
        m_error = "not found inside the program folder: " + path;
        return false;
    }
    // Load the resolved path, so that a link swapped after the check cannot lead elsewhere.
    m_handle = dlopen(RealPath(path).c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!m_handle) {
        const char* error = dlerror();
        m_error = error ? error : "dlopen failed";
        return false;
    }
    return true;
}

void* TDynamicLibrary::GetSymbol(const char* name) const {
    return m_handle ? dlsym(m_handle, name) : nullptr;
}

void TDynamicLibrary::Close() {
    if (m_handle) dlclose(m_handle);
    m_handle = nullptr;
}

} // namespace TS50
