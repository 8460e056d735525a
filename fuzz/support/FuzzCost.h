#pragma once

#include <cstddef>
#include <cstdint>

// A harness's reading of one input. The entry every harness shares (FuzzCostEntry.cpp, the
// fuzzer's LLVMFuzzerTestOneInput) calls it and checks what the input cost.
int FuzzOneInput(const uint8_t* data, size_t size);

namespace TS50 {

// What one input may cost a harness: at most multiple x its size + base bytes allocated.
struct FuzzCostBound {
    uint64_t multiple = 0;
    uint64_t base = 0;
    uint64_t For(size_t size) const { return multiple * size + base; }
};

// And at most microsecondsPerByte x its size + milliseconds of CPU time on the thread that reads it.
struct FuzzTimeBound {
    uint64_t microsecondsPerByte = 0;
    uint64_t milliseconds = 0;
    uint64_t NanosecondsFor(size_t size) const {
        return (microsecondsPerByte * size + milliseconds * 1000) * 1000;
    }
};

// Counts the heap bytes one input costs: every byte allocated while it is read (freed or not)
// and the most bytes live at once above what was live before it. The sanitizers' allocation
// hooks count malloc, new and the libraries' allocations alike (address, undefined and thread
// sanitizer builds); a build without a sanitizer counts what operator new allocates.
//
// When the bytes allocated pass the bound, the allocation that passed it aborts the process
// with one line naming the harness, the input's size, the bound and the multiple of the size
// reached, and the stack: a reader that costs far more than its input is a finding at once,
// not a timeout once it has run its course.
//
// The CPU time of the thread that reads the input is charged the same way, against the time
// bound: a thread of the check's own looks at it every few milliseconds, and once it is past the
// bound writes the line that says so and has the reading thread print its stack and abort (End
// checks it once more). CPU time, not the clock on the wall, so that a machine busy with other
// work does not make an input slower.
//
// TS_FUZZ_COST in the environment changes what the check does, for measuring:
//   report                 print one line per input ("fuzz cost: NAME SIZE ALLOCATED PEAK
//                          MILLISECONDS") and never abort
//   MULTIPLE,BASE          use this bound of bytes in place of the harness's own
// and TS_FUZZ_TIME=MICROSECONDS,MILLISECONDS this bound of time (a byte, and the base).
class FuzzCost {
public:
    // Starts counting for one input of `size` bytes of the harness `name`.
    static void Begin(const char* name, size_t size, FuzzCostBound bound, FuzzTimeBound timeBound);
    // For a harness that makes a larger input of the bytes it is given (repeating them): the bounds
    // apply to the size it made from here on.
    static void Grown(size_t size);
    // Stops counting; in report mode prints what the input cost.
    static void End();
    // What the input counted so far cost.
    static uint64_t Allocated();
    static uint64_t PeakLive();
};

} // namespace TS50
