/*
 * Walks one folder with a standard directory iterator that stands on the next entry to deliver.
 * The end iterator doubles as the closed state, so Next on a closed or exhausted listing simply
 * returns false.
 */
#include "core/files/TDirectoryListing.h"

namespace TS50 {

bool TDirectoryListing::Open(const str& folder) {
    Close();
    if (folder.IsEmpty()) return false;
    std::error_code error;
    m_iterator = std::filesystem::directory_iterator(folder.CStr(), error);
    return !error;
}

bool TDirectoryListing::Next(str& name, bool* isFolder) {
    std::error_code error;
    for (; m_iterator != std::filesystem::directory_iterator(); m_iterator.increment(error)) {
        if (error) break;
        // An entry whose type cannot be read gives false here and is delivered as a file.
        bool folder = m_iterator->is_directory(error);
        if (!isFolder && folder) continue;
        std::string entry = m_iterator->path().filename().string();
        if (isFolder) *isFolder = folder;
        name = str(entry.c_str(), int(entry.size()));
        // Steps ahead before returning. If that step fails, the current entry is still delivered
        // and the iterator is set to the end, so the next call finishes the listing.
        m_iterator.increment(error);
        if (error) m_iterator = std::filesystem::directory_iterator();
        return true;
    }
    Close();
    return false;
}

void TDirectoryListing::Close() {
    m_iterator = std::filesystem::directory_iterator();
}

} // namespace TS50
