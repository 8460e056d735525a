// A reading that does not end, for the check of the cost check's watch (fuzz_time_check): it spins
// on the CPU without allocating, so that only the watch's thread can stop it while it runs. Should
// the watch never fire, it gives up after a minute and says so before it returns.
#include "fuzz/support/FuzzCost.h"

#include <chrono>
#include <cstdio>

namespace {

__attribute__((noinline)) void SpinPastItsTimeBound() {
    const auto start = std::chrono::steady_clock::now();
    volatile unsigned long long state = 1;
    while (std::chrono::steady_clock::now() - start < std::chrono::seconds(60))
        for (int i = 0; i < 100000; ++i)
            state = state * 6364136223846793005ull + 1442695040888963407ull;
}

} // namespace

int FuzzOneInput(const uint8_t*, size_t size) {
    if (size == 0) return 0; // the uncounted first input
    SpinPastItsTimeBound();
    std::fprintf(stderr, "==endless reading== returned: the watch never stopped it\n");
    return 0;
}
