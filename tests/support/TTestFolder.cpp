/*
 * Gives each test a folder of its own and can point the engine's named roots into it. Construction
 * clears the path and creates it, and destruction removes it, ignoring errors.
 */
#include "tests/support/TTestFolder.h"

#include "core/files/FilePaths.h"
#include "platform/posix/TPosixFileSystem.h"

#include <atomic>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <system_error>
#include <unistd.h>

namespace TS50::support {

namespace fs = std::filesystem;

TTestFolder::TTestFolder(const std::string& topic, TFolderHome home) {
    static std::atomic<int> counter{0};
    const fs::path below = home == TFolderHome::SharedTemporary ? fs::path("/tmp") : DataHome();
    // The process id separates programs running side by side and the counter separates folders
    // within one: topic "assets" in process 4321 gives "assets-4321-0", then "assets-4321-1" for
    // the next such folder.
    m_path = below / (topic + "-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    Clear();
}

TTestFolder::~TTestFolder() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
}

fs::path TTestFolder::DataHome() {
    const char* home = std::getenv("XDG_DATA_HOME");
    // A relative value is passed over, as it would depend on the current directory.
    return home && home[0] == '/' ? fs::path(home) : fs::temp_directory_path();
}

std::string TTestFolder::ReadText(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void TTestFolder::Clear() {
    std::error_code ignored;
    fs::remove_all(m_path, ignored);
    fs::create_directories(m_path);
}

void TTestFolder::MountEngineFolders() {
    TPosixFileSystem::BindDefault();
    // The index keeps every "user:" path it resolved: an earlier test's entries would point into
    // that test's folder, which is gone.
    ClearFileIndex();
    fs::create_directories(m_path / "user");
    SetFolderRoots((m_path / "user").c_str(), (m_path / "common").c_str(), (m_path / "desktop/").c_str());
}

} // namespace TS50::support
