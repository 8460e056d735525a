/*
 * Holds the process-wide pointer to the bound helper runner and turns its outcomes into log text.
 */
#include "core/system/TCappedProcess.h"

#include <atomic>

namespace TS50 {

namespace {

std::atomic<TCappedProcess*> g_bound{nullptr};

} // namespace

const char* TCappedProcess::Describe(Outcome outcome) {
    switch (outcome) {
    case Outcome::kFinished:
        return "finished";
    case Outcome::kNotStarted:
        return "could not be started";
    case Outcome::kFailed:
        return "failed";
    case Outcome::kKilled:
        return "was ended by a signal";
    case Outcome::kTimedOut:
        return "ran past its time and was stopped";
    case Outcome::kTooMuchOutput:
        return "wrote too much and was stopped";
    }
    // Reached only by a value outside the enumeration.
    return "failed";
}

TCappedProcess* TCappedProcess::Peek() {
    return g_bound.load(std::memory_order_acquire);
}

// Takes no ownership, so the object must outlive its use. Release pairs with the acquire in Peek,
// so a reader sees it fully built.
void TCappedProcess::Bind(TCappedProcess* implementation) {
    g_bound.store(implementation, std::memory_order_release);
}

} // namespace TS50
