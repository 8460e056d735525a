/*
 * Builds an asset tree on disk and mirrors it in the engine's file index; a file written after
 * construction enters the index only at the next Index call.
 */
#include "tests/support/TAssetFolder.h"

#include "core/files/FilePaths.h"

#include <fstream>

namespace TS50::support {

namespace fs = std::filesystem;

TAssetFolder::TAssetFolder(const std::string& topic, TFolderHome home) : m_folder(topic, home) {
    m_folder.MountEngineFolders();
    fs::create_directories(Root());
    Index();
}

// This body runs before m_folder is destroyed, so the index is emptied while the files it names
// still exist.
TAssetFolder::~TAssetFolder() {
    ClearFileIndex();
}

void TAssetFolder::Write(const std::string& relative, const std::string& bytes) const {
    const fs::path path = Root() / relative;
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

std::string TAssetFolder::Read(const std::string& relative) const {
    return TTestFolder::ReadText(Root() / relative);
}

void TAssetFolder::Index() const {
    ClearFileIndex();
    ScanFolderIntoIndex(Root().c_str(), "");
}

} // namespace TS50::support
