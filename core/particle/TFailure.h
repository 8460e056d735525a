#pragma once

#include "core/base/str.h"

namespace TS50 {

// Where the particle code reports what went wrong: lines in the trace log. One process-wide
// instance; a test or a host may put another in its place.
class TFailure {
public:
    virtual ~TFailure() = default;
    // "<file>(<line>): <message>", the file being the reporting source without its extension.
    virtual void Report(const str& message, int line, const char* file);
    virtual void Report(const str& message);

    // The reporter in use (the trace-log one unless another was installed).
    static TFailure& Get();
    // Installs a reporter (not owned); null goes back to the trace-log one.
    static void Install(TFailure* failure);
};

// Reports a message with the calling source file and line.
#define TS_PARTICLE_FAILURE(message) ::TS50::TFailure::Get().Report((message), __LINE__, __FILE__)

} // namespace TS50
