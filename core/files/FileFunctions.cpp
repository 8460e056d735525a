/*
 * Gives TFile a C-style face: FileOpen creates a handle on the heap and FileClose frees it, so the
 * caller owns it in between. The functions in between accept a null handle and answer with a
 * failure or end value. Line reading is built in layers, with FileGets on FileGetc and FileGetc on
 * one-byte reads.
 */
#include "core/files/FileFunctions.h"

#include "core/files/FilePaths.h"

namespace TS50 {

TFile* FileOpen(const str& path, int mode) {
    TFile* file = new TFile;
    if (file->Open(path, mode)) return file;
    delete file;
    return nullptr;
}

TFile* FileOpen(const char* path, int mode) {
    return FileOpen(str(path), mode);
}

void FileClose(TFile* file) {
    delete file;
}

void FileSeek(TFile* file, int32_t offset, int origin) {
    if (file) file->Seek(offset, origin);
}

int32_t FileTell(TFile* file) {
    return file ? file->Tell() : -1;
}

uint32_t FileRead(TFile* file, void* buffer, uint32_t n) {
    return file ? file->Read(buffer, n) : 0;
}

uint32_t FileWrite(TFile* file, const void* buffer, uint32_t n) {
    return file ? file->Write(buffer, n) : 0;
}

bool FileEof(TFile* file) {
    return file ? file->Eof() : true;
}

int FileGetc(TFile* file) {
    unsigned char byte = 0;
    if (!file || file->Read(&byte, 1) != 1) return -1;
    return byte;
}

void FileUngetc(TFile* file) {
    if (file) file->Unget();
}

bool FileError(TFile* file) {
    return !file || !file->IsOpen();
}

char* FileGets(TFile* file, char* buffer, int size) {
    if (!buffer || size <= 0) return nullptr;
    int count = 0;
    // One byte stays reserved for the terminator, so size 5 stores at most 4 bytes.
    while (count < size - 1) {
        int byte = FileGetc(file);
        if (byte < 0) break;
        buffer[count++] = char(byte);
        if (byte == '\n') break;
        // A "\r" is already stored when the byte after it is read, so "a\r\n" first holds "a\r"
        // and then has its last byte overwritten to give "a\n".
        if (byte == '\r') {
            int next = FileGetc(file);
            if (next == '\n') {
                buffer[count - 1] = '\n';
                break;
            }
            // Push back only a byte that was read: at the end there is nothing to step over.
            if (next >= 0) FileSeek(file, -1, kSeekCurrent);
        }
    }
    buffer[count] = '\0';
    if (FileEof(file)) return nullptr;
    return buffer + count;
}

bool FileExists(const str& path) {
    return !ResolvePath(path, true).IsEmpty();
}

bool FileExists(const char* path) {
    return FileExists(str(path));
}

} // namespace TS50
