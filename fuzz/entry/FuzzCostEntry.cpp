// The entry the fuzzer and the seed replay call: each input of a harness is read by its
// FuzzOneInput under the cost check. Built into each harness program with its own name and bounds
// (TS_FUZZ_NAME, TS_FUZZ_COST_MULTIPLE, TS_FUZZ_COST_BASE, TS_FUZZ_TIME_MICROSECONDS,
// TS_FUZZ_TIME_MILLISECONDS; ts_fuzz in cmake/Fuzz.cmake).
#include "fuzz/support/FuzzCost.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // What the harness builds once for the whole process (the file layer, caches, a script
    // library) is built by a first empty input that is not counted.
    static const bool warmed = [] {
        static const uint8_t none = 0;
        FuzzOneInput(&none, 0);
        return true;
    }();
    (void)warmed;
    TS50::FuzzCost::Begin(TS_FUZZ_NAME, size, {TS_FUZZ_COST_MULTIPLE, TS_FUZZ_COST_BASE},
                          {TS_FUZZ_TIME_MICROSECONDS, TS_FUZZ_TIME_MILLISECONDS});
    const int result = FuzzOneInput(data, size);
    TS50::FuzzCost::End();
    return result;
}
