#pragma once

#include "core/base/str.h"
#include "core/files/TFile.h"

#include <cstdint>

namespace TS50 {

// C-style functions over heap-allocated file handles, for code written in that style (the XML
// reader, the script chunk loader, CSV tables).

// A new open handle, or null when the file does not open.
TFile* FileOpen(const str& path, int mode);
TFile* FileOpen(const char* path, int mode);
// Closes and frees the handle; null is allowed.
void FileClose(TFile* file);
void FileSeek(TFile* file, int32_t offset, int origin);
int32_t FileTell(TFile* file);
uint32_t FileRead(TFile* file, void* buffer, uint32_t n);
uint32_t FileWrite(TFile* file, const void* buffer, uint32_t n);
bool FileEof(TFile* file);
// The next byte as 0-255, or -1 at the end or when no byte could be read.
int FileGetc(TFile* file);
void FileUngetc(TFile* file);
// True when the handle holds no open file.
bool FileError(TFile* file);
// Reads one line of at most size-1 bytes into the buffer; "\r\n" and "\n" end a line and are
// stored as "\n", a lone "\r" is kept. Null when the file is at its end after the read (the
// buffer may still hold a last line), otherwise a pointer to the terminating NUL.
char* FileGets(TFile* file, char* buffer, int size);
// True when the path resolves to an existing, not excluded file.
bool FileExists(const str& path);
bool FileExists(const char* path);

} // namespace TS50
