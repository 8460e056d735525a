#pragma once

#include "core/base/str.h"

#include <cstdint>

namespace TS50 {

// What one open file is made of: a disk stream, a pack member, a registered memory block or a
// growable memory buffer. A TFile owns exactly one while it is open.
class TFileData {
public:
    virtual ~TFileData() = default;
    virtual bool Open(const str& path, int mode) = 0;
    virtual void Close() = 0;
    // Steps back one byte.
    virtual void Unget() = 0;
    virtual void Seek(int32_t offset, int origin) = 0;
    virtual uint32_t Length() = 0;
    virtual int32_t Tell() = 0;
    virtual uint32_t Read(void* buffer, uint32_t n) = 0;
    virtual uint32_t Write(const void* buffer, uint32_t n) = 0;
    virtual bool Eof() = 0;
    // The whole contents when they are in memory and may be handed out, else null.
    virtual const uint8_t* Buffer() { return nullptr; }
};

} // namespace TS50
