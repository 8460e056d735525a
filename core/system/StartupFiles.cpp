/*
 * Does the start-up file work that depends on settings: it hands the options file to the exclusion
 * parser, then indexes the asset, user and common folders in that order. Separately, it builds and
 * creates a game's data folder path for a caller's buffer. The settings must be loaded before
 * either is used, since they choose the options file, the folders scanned and the publisher part
 * of the path.
 */
#include "core/system/StartupFiles.h"

#include "core/base/str.h"
#include "core/files/FilePaths.h"
#include "core/files/TFileIndex.h"
#include "core/files/TFileSystem.h"
#include "core/system/Settings.h"

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace TS50 {

namespace {

str ToStr(const std::string& text) {
    return str(text.c_str(), int(text.size()));
}

std::string WithSlash(const std::string& folder) {
    return !folder.empty() && folder.back() == '/' ? folder : folder + "/";
}

// The options file is a plain file in the current folder, not an engine path.
void ReadOptionsFile(const char* name) {
    std::FILE* options = std::fopen(name, "rb");
    if (!options) return;
    constexpr long kLargestOptionsFile = 100000;
    // Stays -1 when the seek fails, the same value ftell gives on failure, so one test covers
    // both. A file of 100000 bytes or more is ignored whole, not cut.
    long length = -1;
    if (std::fseek(options, 0, SEEK_END) == 0) length = std::ftell(options);
    if (length >= 0 && length < kLargestOptionsFile && std::fseek(options, 0, SEEK_SET) == 0) {
        // The spare byte keeps the buffer non-empty for an empty file and leaves a zero after the
        // text.
        std::vector<char> text(size_t(length) + 1);
        size_t got = std::fread(text.data(), 1, size_t(length), options);
        ParseExclusions(text.data(), uint32_t(got)); // only what was read
    }
    std::fclose(options);
}

} // namespace

void RunStartupFileScan() {
    ReadOptionsFile(GetSettingBool(Setting::kTallyLine) ? "tallyline.txt" : "final.txt");
    ScanFolderIntoIndex("assets", str());
    if (GetSetting(Setting::kActiveX) == str("1")) return;
    TFileIndex& index = TFileIndex::GetInstance();
    std::string user = index.UserRoot();
    std::string common = index.CommonRoot();
    if (!user.empty()) ScanFolderIntoIndex(ToStr(user), "user:");
    if (!common.empty()) ScanFolderIntoIndex(ToStr(common), "common:");
}

int GetAppDataFolder(bool common, const char* gameFolder, char* buffer, int size) {
    if (!gameFolder || !buffer) return -1;
    TFileSystem* fileSystem = TFileSystem::Peek();
    const std::string base = fileSystem ? fileSystem->DataHome() : std::string();
    if (base.empty()) return -1;
    std::error_code error;
    std::filesystem::create_directories(base, error);
    if (error) return -1;

    std::string folder = WithSlash(base);
    // Asked first because GetSetting would give the declared default for an absent key. An empty
    // publisher must add nothing, not a second slash.
    if (!HasSetting(Setting::kPublisher))
        folder += "Halvery/";
    else if (str publisher = GetSetting(Setting::kPublisher); !publisher.IsEmpty())
        folder += std::string(publisher.CStr()) + "/";
    if (common) folder += "common/";
    folder += std::string(gameFolder) + "/";
    std::filesystem::create_directories(folder, error);
    // Counts the NUL: "/data/Pub/common/Game/" has 22 characters and needs 23. The folder has been
    // requested by now, so a call that only asks for the size creates it too.
    const int needed = int(folder.size()) + 1;
    if (size < needed) return needed;
    std::memcpy(buffer, folder.c_str(), size_t(needed));
    return 0;
}

} // namespace TS50
