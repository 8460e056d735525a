#pragma once

#include "tests/support/TTestFolder.h"

#include <filesystem>
#include <string>

namespace TS50::support {

// A test's own asset root: files written below <folder>/assets are entered into the engine's
// file index as the assets the game finds by path ("ui/button.png"), and "user:" points at
// <folder>/user. The index is emptied again when the folder goes.
class TAssetFolder {
public:
    explicit TAssetFolder(const std::string& topic = "assets", TFolderHome home = TFolderHome::DataHome);
    ~TAssetFolder();
    TAssetFolder(const TAssetFolder&) = delete;
    TAssetFolder& operator=(const TAssetFolder&) = delete;

    std::filesystem::path Root() const { return m_folder / "assets"; }
    std::filesystem::path operator/(const std::string& rest) const { return m_folder / rest; }
    // Writes a file below the asset root (folders made as needed); call Index afterwards.
    void Write(const std::string& relative, const std::string& bytes) const;
    std::string Read(const std::string& relative) const;
    // Enters the asset root's files into the index again, from scratch.
    void Index() const;

private:
    TTestFolder m_folder;
};

} // namespace TS50::support
