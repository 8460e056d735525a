#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace TS50 {

// Runs one of the program's own helper programs on bytes it is handed and takes back what it
// writes, for work the engine cannot bound in its own process (a library that neither lets its
// allocations be capped nor its work be stopped): the helper caps itself with the system's resource
// limits, and is killed past a wall-time bound here. Helpers are found in the program folder only,
// never in a folder a user can choose. The composition root binds the platform's implementation;
// safe to call from several threads at once.
class TCappedProcess {
public:
    enum class Outcome {
        kFinished,      // exited with status 0; output holds everything it wrote
        kNotStarted,    // no implementation bound, no such program, or the system refused
        kFailed,        // exited with another status (code)
        kKilled,        // ended by a signal (code), its own limits' included
        kTimedOut,      // still running at the wall-time bound, and killed
        kTooMuchOutput, // wrote more than the limit, and killed
    };

    struct Result {
        Outcome outcome = Outcome::kNotStarted;
        int code = 0;
        std::vector<unsigned char> output;
    };

    virtual ~TCappedProcess() = default;

    // Starts `program` (a plain file name in the program folder) with `input` as its standard input,
    // and collects its standard output, at most `outputLimit` bytes, for at most `wallMilliseconds`.
    virtual Result Run(const std::string& program, const std::vector<unsigned char>& input,
                       size_t outputLimit, int wallMilliseconds) = 0;

    // A short text for a log line.
    static const char* Describe(Outcome outcome);

    // The bound implementation, or null before one is bound.
    static TCappedProcess* Peek();
    static void Bind(TCappedProcess* implementation);
};

} // namespace TS50
