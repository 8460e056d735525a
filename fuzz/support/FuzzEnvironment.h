#pragma once

#include <string>

namespace TS50 {

// The process set-up every harness shares: the file layer's system services, a private scratch
// folder as the user, common and desktop roots, and no trace log (writing it would only slow the
// fuzzer down). Prepare runs once; later calls do nothing.
class FuzzEnvironment {
public:
    static void Prepare();
    // A folder of this process's own, for harnesses that need a disk file.
    static const std::string& ScratchFolder();
};

} // namespace TS50
