#pragma once

#include "core/base/str.h"

#include <string>

namespace TS50 {

// Writes "dxdiag.xml" into a folder: a diagnostics report holding the system facts this machine
// tells us (host name, kernel, processor, memory) in the layout the hardware report reads.
// False when the file cannot be written.
bool WriteSystemFactsReport(const str& folder);

// The report's text, from the given /proc/cpuinfo and /proc/meminfo texts and uname's answers.
std::string SystemFactsXml(const std::string& cpuinfo, const std::string& meminfo,
                           const std::string& machineName, const std::string& operatingSystem);

} // namespace TS50
