#pragma once

#include "core/base/str.h"

namespace TS50 {

// Writes the system facts report ("dxdiag.xml") into a folder (platform/posix implements it).
class TSystemReport {
public:
    virtual ~TSystemReport() = default;

    // False when the report could not be written.
    virtual bool Write(const str& folder) = 0;
};

} // namespace TS50
