#pragma once

#include <filesystem>
#include <string>

namespace TS50::support {

// Where a test folder lies: below the test program's data home, or below the shared temporary folder
// /tmp (sticky, under folders only the system may change), for a folder whose whole path must pass
// the checks a library's loader makes, whatever folders the checkout lies in.
enum class TFolderHome { DataHome, SharedTemporary };

// A fresh folder of this test's own, removed with everything in it when the folder object goes.
// It lies below the test program's data home ($XDG_DATA_HOME, which every test program gets apart),
// named after a topic and the process: ctest runs the cases of one program side by side.
class TTestFolder {
public:
    explicit TTestFolder(const std::string& topic = "test", TFolderHome home = TFolderHome::DataHome);
    ~TTestFolder();
    TTestFolder(const TTestFolder&) = delete;
    TTestFolder& operator=(const TTestFolder&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::filesystem::path operator/(const std::string& rest) const { return m_path / rest; }

    // Empties the folder again.
    void Clear();

    // The test program's data home: $XDG_DATA_HOME when it is absolute, else the temporary folder.
    static std::filesystem::path DataHome();
    // The whole content of a file; empty when it cannot be read.
    static std::string ReadText(const std::filesystem::path& path);

    // Makes the engine see files on disk (the POSIX file system) and points "user:", "common:" and
    // "desktop:" at the folder's "user", "common" and "desktop" subfolders; "user" is created. The
    // file index is emptied first.
    void MountEngineFolders();

private:
    std::filesystem::path m_path;
};

} // namespace TS50::support
