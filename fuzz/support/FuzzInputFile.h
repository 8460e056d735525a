#pragma once

#include "core/base/str.h"

#include <cstddef>
#include <cstdint>

namespace TS50 {

// Puts a fuzz input into the file index as a registered memory file for the lifetime of the object,
// so that readers that take an engine path read exactly the input's bytes (and the sanitizers see a
// read past their end).
class FuzzInputFile {
public:
    FuzzInputFile(const char* name, const uint8_t* data, size_t size);
    ~FuzzInputFile();
    FuzzInputFile(const FuzzInputFile&) = delete;
    FuzzInputFile& operator=(const FuzzInputFile&) = delete;

    const str& Name() const { return m_name; }

private:
    str m_name;
};

} // namespace TS50
