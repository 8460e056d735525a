/*
 * Keeps the number in a thread_local variable, so threads need no lock here.
 */
#include "core/base/TThreadId.h"

namespace TS50 {

namespace {
thread_local int tCurrentEngineThread = kNotEngineThread;
}

int CurrentEngineThread() {
    return tCurrentEngineThread;
}

void SetCurrentEngineThread(int number) {
    tCurrentEngineThread = number;
}

} // namespace TS50
