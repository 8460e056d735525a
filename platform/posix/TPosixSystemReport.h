#pragma once

#include "core/system/TSystemReport.h"

namespace TS50 {

// The system facts report on Linux (WriteSystemFactsReport).
class TPosixSystemReport : public TSystemReport {
public:
    bool Write(const str& folder) override;
};

} // namespace TS50
