/*
 * Opens an engine path by choosing a backend for it and then forwards each operation to that
 * backend. ResolvePath supplies the location, whose first character selects a pack member, a
 * memory block or a disk file, while "buffer:" bypasses resolution. The handle owns its backend,
 * and having one is what counts as being open.
 */
#include "core/files/TFile.h"

#include "core/files/FilePaths.h"
#include "core/files/TDiskFileData.h"
#include "core/files/TFileIndex.h"
#include "core/files/TFlatFileMap.h"
#include "core/files/TMemoryFile.h"
#include "core/files/TStringFileData.h"

#include <filesystem>

namespace TS50 {

namespace {

// When a disk path lies below the user or the common folder, creates its missing folders,
// outermost first.
void CreateFoldersFor(const std::string& diskPath) {
    TFileIndex& index = TFileIndex::GetInstance();
    std::string root;
    for (const std::string& candidate : {index.UserRoot(), index.CommonRoot()}) {
        // The character after the root must be a separator, so "/data2/x" is not taken to lie
        // below "/data".
        if (!candidate.empty() && diskPath.size() > candidate.size() + 1 &&
            diskPath.compare(0, candidate.size(), candidate) == 0 && diskPath[candidate.size()] == '/') {
            root = candidate;
            break;
        }
    }
    if (root.empty()) return;
    std::string folder = root;
    size_t start = root.size() + 1;
    // Only parts followed by a "/" become folders, so the file name is left alone: with the root
    // "/data", "/data/save/a/x.xml" creates "/data/save" and then "/data/save/a".
    for (size_t slash = diskPath.find('/', start); slash != std::string::npos;
         slash = diskPath.find('/', start)) {
        folder = diskPath.substr(0, slash);
        start = slash + 1;
        std::error_code error;
        if (!PathAccessible(str(folder.c_str()), 6)) std::filesystem::create_directory(folder, error);
    }
}

} // namespace

TFile::TFile() {
    TFileIndex::GetInstance();
}

TFile::~TFile() {
    Close();
}

// Closes the current file first, so a failed open leaves the handle closed and does not keep the
// earlier file.
bool TFile::Open(const str& path, int mode) {
    Close();
    if (mode < kFileRead || mode > kFileUpdate) mode = kFileRead;
    if (path == str("buffer:")) {
        m_data = std::make_unique<TStringFileData>();
        m_data->Open(path, mode);
        return true;
    }
    // Only reading demands an existing file at this stage. Update mode also resolves a missing
    // one, and for a disk file the open itself then fails.
    str location = ResolvePath(path, mode < kFileWrite);
    if (location.IsEmpty()) return false;
    std::unique_ptr<TFileData> data;
    char kind = location.CStr()[0];
    if (kind == '@') {
        data = std::make_unique<TFlatFileMap>();
    } else if (kind == '&') {
        data = std::make_unique<TMemoryFile>();
    } else {
        // Must come before the open, because creating a file does not create the folders above it.
        if (mode > kFileRead) CreateFoldersFor(location.CStr());
        data = std::make_unique<TDiskFileData>();
    }
    if (!data->Open(location, mode)) return false;
    // The backend is handed over only after it has opened, so IsOpen never reports true for a
    // failed open.
    m_data = std::move(data);
    return true;
}

void TFile::Close() {
    if (m_data) m_data->Close();
    m_data.reset();
}

void TFile::Seek(int32_t offset, int origin) {
    if (m_data) m_data->Seek(offset, origin);
}

uint32_t TFile::GetLength() {
    return m_data ? m_data->Length() : 0;
}

int32_t TFile::Tell() {
    return m_data ? m_data->Tell() : -1;
}

uint32_t TFile::Read(void* buffer, uint32_t n) {
    // A null buffer counts as nothing transferred and does not reach the backend.
    return m_data && buffer ? m_data->Read(buffer, n) : 0;
}

uint32_t TFile::Write(const void* buffer, uint32_t n) {
    return m_data && buffer ? m_data->Write(buffer, n) : 0;
}

uint32_t TFile::WriteString(const str& text) {
    return m_data ? m_data->Write(text.CStr(), uint32_t(text.ByteLength())) : 0;
}

void TFile::Unget() {
    if (m_data) m_data->Unget();
}

bool TFile::Eof() {
    return m_data ? m_data->Eof() : true;
}

const uint8_t* TFile::GetBuffer() {
    return m_data ? m_data->Buffer() : nullptr;
}

} // namespace TS50
