#pragma once

#include "core/system/TCappedProcess.h"

namespace TS50 {

// Helper programs of the program folder (the folder of /proc/self/exe) started with posix_spawn,
// never fork: the engine's threads may hold locks a forked copy would keep. The input is handed over
// in an anonymous memory file, so that a helper that stops reading blocks nobody; the output comes
// back through a pipe read against the wall-time bound. The helper gets an empty environment and no
// descriptor but these and a null standard error.
class TPosixCappedProcess : public TCappedProcess {
public:
    Result Run(const std::string& program, const std::vector<unsigned char>& input, size_t outputLimit,
               int wallMilliseconds) override;

    // Binds one process-wide instance (idempotent).
    static void BindDefault();
};

} // namespace TS50
