#pragma once

#include "core/base/str.h"

#include <cstdint>

namespace TS50 {

// A read-only mapping of one whole disk file.
class TFileMapData {
public:
    TFileMapData() = default;
    TFileMapData(const TFileMapData&) = delete;
    TFileMapData& operator=(const TFileMapData&) = delete;
    ~TFileMapData() { Close(); }

    // Maps the file (a leading "::" is ignored); false when it cannot be mapped.
    bool Open(const str& path);
    void Close();

    // The first byte of the view, null when nothing is mapped.
    const uint8_t* Base() const { return m_base; }
    uint64_t Size() const { return m_size; }

private:
    const uint8_t* m_base = nullptr;
    uint64_t m_size = 0;
};

} // namespace TS50
