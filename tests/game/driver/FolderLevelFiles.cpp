/*
 * Keeps the files' texts in one list for the program's life: Read appends a level's pair, and
 * Register passes the engine pointers into those same strings.
 */
#include "tests/game/driver/FolderLevelFiles.h"

#include "core/base/str.h"
#include "core/files/FilePaths.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <utility>
#include <vector>

using namespace TS50;

namespace FolderLevelFiles {
namespace {
// Each file's text and the engine path it stands in for.
std::vector<std::pair<std::string, std::string>> gFiles;
} // namespace

bool Read(const std::string& folder, int level) {
    for (const std::string& name :
         {"level" + std::to_string(level) + ".xml", "maplevel" + std::to_string(level) + ".xml"}) {
        std::ifstream in(std::filesystem::path(folder) / name);
        if (!in) return false;
        std::stringstream text;
        text << in.rdbuf();
        // For level 3 the paths are levels/level3.xml and levels/maplevel3.xml, whatever the
        // folder was.
        gFiles.emplace_back(text.str(), "levels/" + name);
    }
    return true;
}

void Register() {
    // Growing gFiles can move the strings, so the reads come before this.
    for (const auto& [text, path] : gFiles)
        RegisterMemoryFile(str(path.c_str()), text.data(), static_cast<uint32_t>(text.size()));
}

} // namespace FolderLevelFiles
