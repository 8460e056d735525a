#pragma once

#include <cstdint>

namespace TS50 {

// Watches the CPU time of the thread that reads a fuzz input, from a thread of its own: a reader
// that loops without allocating gives the byte count nothing to stop it at, so its time is looked
// at every few milliseconds while it runs.
class FuzzCpuWatch {
public:
    // Called on the watch's thread, once, when the watched thread's time since Start passes the
    // limit. True has the watched thread print its stack and abort.
    using Overrun = bool (*)(uint64_t nanoseconds);

    // Watches the calling thread from now on (the first call starts the watch's thread).
    static void Start(uint64_t limitNanoseconds, Overrun overrun);
    static void SetLimit(uint64_t limitNanoseconds);
    static void Stop();
    // The CPU time the calling thread has taken since Start.
    static uint64_t Used();
};

} // namespace TS50
