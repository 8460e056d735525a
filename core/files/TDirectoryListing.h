#pragma once

#include "core/base/str.h"

#include <filesystem>

namespace TS50 {

// Lists the entries of one disk folder, without "." and "..".
class TDirectoryListing {
public:
    // Starts a listing; false when the folder is empty text or cannot be read.
    bool Open(const str& folder);
    // The next entry. Without isFolder, folders are skipped; with it, it tells what the entry is.
    bool Next(str& name, bool* isFolder = nullptr);
    void Close();

private:
    std::filesystem::directory_iterator m_iterator;
};

} // namespace TS50
