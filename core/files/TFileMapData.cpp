/*
 * Holds one mapped view obtained from the bound TFileSystem. Open releases an earlier view, then
 * turns the path into an absolute one before mapping it.
 */
#include "core/files/TFileMapData.h"

#include "core/files/TFileSystem.h"

#include <filesystem>

namespace TS50 {

bool TFileMapData::Open(const str& path) {
    Close();
    std::string diskPath = path.CStr();
    if (diskPath.compare(0, 2, "::") == 0) diskPath.erase(0, 2);
    std::error_code error;
    std::filesystem::path full = std::filesystem::absolute(diskPath, error);
    TFileSystem* fileSystem = TFileSystem::Peek();
    if (error || !fileSystem) return false;
    uint64_t size = 0;
    m_base = fileSystem->MapFile(full.string(), size);
    m_size = m_base ? size : 0;
    return m_base != nullptr;
}

void TFileMapData::Close() {
    if (m_base) {
        if (TFileSystem* fileSystem = TFileSystem::Peek()) fileSystem->UnmapFile(m_base, m_size);
    }
    // Clearing both fields makes a second Close, such as the destructor's, do nothing.
    m_base = nullptr;
    m_size = 0;
}

} // namespace TS50
