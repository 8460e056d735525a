#include "fuzz/support/FuzzInputFile.h"

#include "core/files/FilePaths.h"

namespace TS50 {

FuzzInputFile::FuzzInputFile(const char* name, const uint8_t* data, size_t size) : m_name(name) {
    // A registered file needs an address even when it is empty.
    static const uint8_t kNothing = 0;
    RegisterMemoryFile(m_name, data && size ? data : &kNothing, uint32_t(size));
}

FuzzInputFile::~FuzzInputFile() {
    RegisterMemoryFile(m_name, nullptr, 0);
}

} // namespace TS50
