/*
 * Turns engine paths into locations and keeps the shared file index filled. ResolvePath looks in
 * the index first, then applies the prefix rules and stores what it resolves below a data folder,
 * so later requests for the same key end at the lookup. ScanFolderIntoIndex and RegisterMemoryFile
 * add entries of their own, and FindFiles walks them. SetFolderRoots has to run before paths with
 * a data folder prefix can resolve, since an empty root gives an empty result.
 */
#include "core/files/FilePaths.h"

#include "core/base/TMutexLock.h"
#include "core/files/TDirectoryListing.h"
#include "core/files/TFileIndex.h"
#include "core/files/TFileMapHandler.h"
#include "core/files/TFileSystem.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <set>

namespace TS50 {

namespace fs = std::filesystem;

namespace {

str ToStr(const std::string& text) {
    return str(text.c_str(), int(text.size()));
}

bool BeginsWith(const std::string& text, const char* prefix) {
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

std::string JoinPath(const std::string& folder, const std::string& rest) {
    if (!folder.empty() && folder.back() == '/') return folder + rest;
    return folder + "/" + rest;
}

// A path below a prefix folder must stay inside it: "/" separators, not absolute, no "..".
bool MakeSafeRelative(std::string& rest) {
    // Backslashes are converted first so that the checks below see each separator, however the
    // path was written.
    for (char& c : rest)
        if (c == '\\') c = '/';
    if (!rest.empty() && rest.front() == '/') return false;
    size_t start = 0;
    for (;;) {
        size_t slash = rest.find('/', start);
        // Compares whole components: in "a/../b" the part from 2 to 4 equals ".." and is refused,
        // while a name such as "a..b" passes.
        if (rest.compare(start, slash == std::string::npos ? std::string::npos : slash - start, "..") == 0)
            return false;
        if (slash == std::string::npos) return true;
        start = slash + 1;
    }
}

// Spells each component of rest as it exists below root, matching case-insensitively, so that an
// engine path names the same file however it is written. Missing components keep their spelling.
std::string MatchExistingCase(const std::string& root, const std::string& rest) {
    std::string result;
    fs::path current = root;
    bool existing = true;
    size_t start = 0;
    for (;;) {
        size_t slash = rest.find('/', start);
        std::string part = rest.substr(start, slash == std::string::npos ? std::string::npos : slash - start);
        std::error_code error;
        // The folder is searched only when the exact spelling is absent. Once a component has no
        // match, existing stays false and the deeper ones are copied unchecked, as nothing can
        // exist below a missing folder.
        if (existing && !part.empty() && !fs::exists(current / part, error)) {
            existing = false;
            std::string wanted = TFileIndex::ToKey(part);
            for (fs::directory_iterator it(current, error), end; !error && it != end; it.increment(error)) {
                std::string name = it->path().filename().string();
                if (TFileIndex::ToKey(name) == wanted) {
                    part = name;
                    existing = true;
                    break;
                }
            }
        }
        result += part;
        current /= part;
        if (slash == std::string::npos) return result;
        result += '/';
        start = slash + 1;
    }
}

// Indexes a folder and, recursively, its subfolders. Links are followed (the program's assets
// folder is laid out as links), but each real folder is visited once: links back to a parent
// would otherwise make the walk endless.
void ScanFolder(TFileIndex& index, const std::string& diskFolder, const std::string& keyBase,
                std::set<std::string>& visited) {
    std::error_code error;
    const fs::path folder = fs::canonical(diskFolder, error);
    // The set holds canonical paths, so two links to one folder count as the same folder and only
    // the first one reached is indexed.
    if (error || !visited.insert(folder.string()).second) return;
    TDirectoryListing listing;
    if (!listing.Open(ToStr(diskFolder))) return;
    str name;
    bool isFolder = false;
    while (listing.Next(name, &isFolder)) {
        std::string real = name.CStr();
        std::string lower = TFileIndex::ToKey(real);
        std::string key = keyBase + lower;
        // Tested before the entry kind is looked at, so excluding a folder's key leaves out its
        // whole subtree.
        if (index.IsExcluded(key)) continue;
        if (!isFolder)
            index.Store(key, diskFolder + "/" + real);
        else if (lower != ".svn" && lower != ".cvs")
            ScanFolder(index, diskFolder + "/" + real, key + "/", visited);
    }
}

// Copies text into a caller's buffer: 0, or the needed size when it does not fit.
int CopyOut(const std::string& text, char* buffer, int size) {
    // Counts the terminator: "abc" needs 4 bytes, and with a size of 3 nothing is copied and 4 is
    // returned.
    int needed = int(text.size()) + 1;
    if (size < needed) return needed;
    std::memcpy(buffer, text.c_str(), size_t(needed));
    return 0;
}

} // namespace

// Tries the index, then "::", then the data folder prefixes, then "assets/". The lower-case key
// serves for lookups and prefix tests, while disk paths are cut from the original text to keep its
// case. For example, "assets/Maps/A.xml" is looked up again as "maps/a.xml", without its first 7
// characters.
str ResolvePath(const str& path, bool mustExist) {
    TFileIndex& index = TFileIndex::GetInstance();
    const std::string original = path.CStr();
    const std::string key = TFileIndex::ToKey(original);
    // Held to the end of the function, so the lookup and the later store form one step for other
    // users of this lock.
    TMutexLock lock(index.IndexLock());

    std::string stored = index.Find(key);
    if (!stored.empty()) return ToStr(stored);

    // An engine-internal disk path, as in "::assets/settings.xml"; never stored.
    if (BeginsWith(key, "::")) {
        std::string disk = original.substr(2);
        return PathAccessible(ToStr(disk), 4) ? ToStr(disk) : str();
    }

    // Applies only when the file must exist; a caller that may create the file gets past this
    // test.
    if (mustExist && index.IsExcluded(key)) return str();

    const struct {
        const char* prefix;
        std::string root;
    } roots[] = {
        {"user:", index.UserRoot()}, {"common:", index.CommonRoot()}, {"desktop:", index.DesktopRoot()}};
    for (const auto& root : roots) {
        if (!BeginsWith(key, root.prefix)) continue;
        std::string rest = original.substr(std::strlen(root.prefix));
        // An unset root fails here; otherwise the join below would produce a path from the top of
        // the disk.
        if (root.root.empty() || !MakeSafeRelative(rest)) return str();
        // With the root "/data" and an existing folder "save", "user:Save\New.xml" becomes
        // "/data/save/New.xml": the folder takes its spelling on disk, and the missing file keeps
        // the one given.
        std::string result = JoinPath(root.root, MatchExistingCase(root.root, rest));
        if (mustExist && !PathAccessible(ToStr(result), 6)) return str();
        index.Store(key, result);
        return ToStr(result);
    }

    // "assets/..." names an asset by its path; assets are found only through their index entries.
    if (key.size() > 7 && BeginsWith(key, "assets") && (key[6] == '/' || key[6] == '\\'))
        return ToStr(index.Find(key.substr(7)));
    return str();
}

bool FindFiles(const str& folder, str& cursor, bool recursive) {
    std::string position = cursor.CStr();
    // Works on a copy of the cursor, so the caller's cursor is unchanged when the walk ends.
    // Passing the same cursor back in continues after the last key found.
    if (!TFileIndex::GetInstance().Next(TFileIndex::ToKey(folder.CStr()), position, recursive)) return false;
    cursor = ToStr(position);
    return true;
}

void RegisterMemoryFile(const str& name, const void* data, uint32_t size) {
    TFileIndex& index = TFileIndex::GetInstance();
    std::string key = TFileIndex::ToKey(name.CStr());
    if (!data) {
        index.Erase(key);
        return;
    }
    // Only the address and size are stored, as in "&4096,20" for 20 bytes at 4096, so the block
    // must stay alive and in place while it is registered. Two 64-bit numbers take at most 40
    // digits, which fits in 64 bytes with the punctuation and terminator.
    char location[64];
    std::snprintf(location, sizeof location, "&%lu,%lu",
                  static_cast<unsigned long>(reinterpret_cast<uintptr_t>(data)),
                  static_cast<unsigned long>(size));
    index.Store(key, location);
}

void ClearFileIndex() {
    TFileIndex::GetInstance().Clear();
}

// Answers false while there is no file system object, so path checks that depend on it fail until
// one is set up.
bool PathAccessible(const str& path, int mode) {
    TFileSystem* fileSystem = TFileSystem::Peek();
    return fileSystem && !path.IsEmpty() && fileSystem->Access(path.CStr(), mode);
}

void SetFolderRoots(const str& userFolder, const str& commonFolder, const str& desktopFolder) {
    TFileIndex::GetInstance().SetRoots(userFolder.CStr(), commonFolder.CStr(), desktopFolder.CStr());
}

void ParseExclusions(const char* text, uint32_t length) {
    if (text) TFileIndex::GetInstance().AddExclusions(text, length);
}

void ClearExclusions() {
    TFileIndex::GetInstance().ClearExclusions();
}

// The prefix goes into the keys exactly as given, without ToKey, so it must already be lower-case
// and carry its own separator: "mods/" and "A.xml" give "mods/a.xml".
void ScanFolderIntoIndex(const str& diskFolder, const str& keyPrefix) {
    TFileIndex& index = TFileIndex::GetInstance();
    TMutexLock lock(index.IndexLock());
    if (keyPrefix.IsEmpty()) TFileMapHandler::MountFolder(diskFolder);
    std::set<std::string> visited;
    ScanFolder(index, diskFolder.CStr(), keyPrefix.CStr(), visited);
}

str GetFullPath(const str& path) {
    std::error_code error;
    fs::path full = fs::absolute(path.CStr(), error);
    if (error || path.IsEmpty()) return str();
    // Normalizing works on the text alone: from "/work", "a/../b" becomes "/work/b" without
    // checking that "a" exists or following links.
    return ToStr(full.lexically_normal().string());
}

int GetDesktopFolder(char* buffer, int size) {
    TFileSystem* fileSystem = TFileSystem::Peek();
    std::string folder = fileSystem ? fileSystem->DesktopFolder() : std::string();
    if (!buffer || folder.empty()) return -1;
    // Joining with an empty rest adds the "/" only when it is missing. To ask for the needed
    // length, pass a real buffer with size 0, because a null buffer gives -1.
    return CopyOut(JoinPath(folder, ""), buffer, size);
}

} // namespace TS50
