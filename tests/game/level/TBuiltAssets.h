#pragma once

#include "core/system/TStringTable.h"

#include <filesystem>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace TS50::support {

// What the build produces for the game to ask for by name: the program folder's files, its asset
// list "assets.csv" (the game's library knows a picture, filmstrip, sheet, sound or music only by
// its row, and a row of a group only while that group is loaded: the general rows and the venue's)
// and its string table "strings.xml". The level checker and the check of the screens' names share it.
class TBuiltAssets {
public:
    // kFile is a file the engine loads by its name without the library: the screens' pictures,
    // sounds, faces and scripts.
    enum class eKind { kImage, kFilmstrip, kSheet, kEffect, kSound, kMusic, kString, kFile };

    explicit TBuiltAssets(std::filesystem::path root);

    // "the picture", "the music", ...: what a finding calls a name of that kind.
    static std::string Describe(eKind kind);
    // Empty when the game finds the name in a level of the venue (0: outside any level, where only
    // the general rows are loaded); else what is wrong.
    std::string Lack(eKind kind, const std::string& name, int venue) const;

private:
    struct sRow {
        std::string kind;
        std::string group;
    };

    std::string RenderedFile(eKind kind, const std::string& name) const;

    std::filesystem::path m_root;
    std::map<std::string, std::vector<sRow>> m_rows;
    std::vector<std::pair<std::string, std::string>> m_folders;
    TStringTable m_strings;
};

} // namespace TS50::support
