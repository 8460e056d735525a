#pragma once

#include <string>

// A level's level and map files ("level<L>.xml" and "maplevel<L>.xml") read from a folder of the
// caller's, for the game to read in place of the shipped ones. Their texts stay for the program's
// life, as the memory files they are registered as.
namespace FolderLevelFiles {

// Reads both files of the level from the folder; false when one of them cannot be read.
bool Read(const std::string& folder, int level);
// Registers what was read as the game's level files; call once the game has started, before the
// level opens.
void Register();

} // namespace FolderLevelFiles
