/*
 * Counts the heap bytes an input allocates and watches its CPU time, stopping the process when
 * either passes a bound that grows with the input's size. Begin clears the counters, sets both
 * limits and only then opens counting; from there the sanitizer's hooks, or the replaced operator
 * new and delete, feed the shared atomics. End closes counting, then either checks the time used
 * or, in report mode, prints one line of figures. Two environment variables can replace the
 * harness's own bounds, and one of them also selects report mode.
 */
#include "fuzz/support/FuzzCost.h"

#include "fuzz/support/FuzzCpuWatch.h"

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <unistd.h>

#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
// Tested in a nested #if because a compiler without `__has_feature` could not parse the call, even
// behind a `defined` check on the same line.
#define TS_FUZZ_SANITIZER_HOOKS 1
#endif
#endif
#if !defined(TS_FUZZ_SANITIZER_HOOKS) && (defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__))
#define TS_FUZZ_SANITIZER_HOOKS 1
#endif

#if defined(TS_FUZZ_SANITIZER_HOOKS) && __has_include(<sanitizer/allocator_interface.h>)
#include <sanitizer/allocator_interface.h>
#include <sanitizer/common_interface_defs.h>
#elif defined(TS_FUZZ_SANITIZER_HOOKS)
// The default compiler's sanitizer runtimes have these calls but ship no header that declares them.
extern "C" {
void __sanitizer_print_stack_trace();
size_t __sanitizer_get_allocated_size(const volatile void* pointer);
int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, size_t),
                                              void (*free_hook)(const volatile void*));
}
#else
#include <malloc.h>
#include <new>
#endif

namespace TS50 {
namespace {

// Check aborts at the first bound passed; Report lets the input finish and leaves the judgement to
// whoever reads the figures.
enum class Mode { Check, Report };

// Every field is touched by the allocation hooks, from any thread, so all are atomic and none is
// built at run time (the hooks run before and after main).
std::atomic<bool> counting{false};
// Claimed with `exchange` by whichever overrun comes first, bytes or time, so an input gets one
// report even when two threads pass a bound together.
std::atomic<bool> reported{false};
// Sum of all counted allocations; frees do not lower it. The byte bound applies to this total, so
// a loop that allocates and frees small blocks can pass it with little memory live.
std::atomic<uint64_t> allocated{0};
// Signed because a block allocated before counting began may be freed during it, which takes the
// figure below zero.
std::atomic<int64_t> live{0};
std::atomic<int64_t> peak{0};
std::atomic<uint64_t> limit{0};
std::atomic<const char*> harness{""};
std::atomic<size_t> inputSize{0};
// This bound and the time bound are set on the first Begin and stay the same for the rest of the
// process.
FuzzCostBound bound;
FuzzTimeBound timeBound;
Mode mode = Mode::Check;

// Goes straight to standard error without stdio's buffers. `write` may take only part of the text,
// so the loop carries on from where it stopped and gives up on an error.
void Write(const char* text) {
    size_t left = std::strlen(text);
    while (left > 0) {
        const ssize_t written = ::write(2, text, left);
        if (written <= 0) return;
        text += written;
        left -= static_cast<size_t>(written);
    }
}

void PrintStack() {
#if defined(TS_FUZZ_SANITIZER_HOOKS)
    __sanitizer_print_stack_trace();
#endif
}

// Runs inside an allocation: formats into a fixed buffer and allocates nothing.
[[noreturn]] void Abort(uint64_t total) {
    // Counting is still on here, but `reported` is already set, so an allocation made while
    // printing the stack cannot enter Abort again.
    char line[512];
    const uint64_t size = inputSize;
    std::snprintf(
        line, sizeof line,
        "\n==fuzz cost== %s: one input of %llu bytes allocated %llu bytes (%llu live at most), past "
        "its bound of %llu x %llu + %llu = %llu bytes: %llu times its size\n",
        harness.load(), static_cast<unsigned long long>(size), static_cast<unsigned long long>(total),
        static_cast<unsigned long long>(peak.load(std::memory_order_relaxed)),
        static_cast<unsigned long long>(bound.multiple), static_cast<unsigned long long>(size),
        static_cast<unsigned long long>(bound.base),
        static_cast<unsigned long long>(limit.load(std::memory_order_relaxed)),
        static_cast<unsigned long long>(size == 0 ? total : total / size));
    Write(line);
    PrintStack();
    std::abort();
}

// The line for an input past its time bound; allocates nothing either (the watch's thread writes it
// while the input is counted).
void WriteTimeLine(uint64_t nanoseconds) {
    // Whole-number division rounds down: 3,000,000 ns for 100 bytes prints as 3 ms and 30 us a
    // byte. An empty input shows its total microseconds instead, which avoids dividing by zero.
    char line[512];
    const unsigned long long size = inputSize;
    const unsigned long long milliseconds = nanoseconds / 1000000;
    std::snprintf(line, sizeof line,
                  "\n==fuzz cost== %s: one input of %llu bytes took %llu ms of CPU time, past its time "
                  "bound of %llu us x %llu + %llu ms = %llu ms: %llu us a byte\n",
                  harness.load(), size, milliseconds,
                  static_cast<unsigned long long>(timeBound.microsecondsPerByte), size,
                  static_cast<unsigned long long>(timeBound.milliseconds),
                  static_cast<unsigned long long>(timeBound.NanosecondsFor(size) / 1000000),
                  size == 0 ? nanoseconds / 1000 : nanoseconds / 1000 / size);
    Write(line);
}

// Called by the CPU watch: the first bound passed is the one reported.
bool TimeOverrun(uint64_t nanoseconds) {
    // True goes back only to the call that claimed the report and wrote the line; false means an
    // overrun was already reported.
    if (reported.exchange(true)) return false;
    WriteTimeLine(nanoseconds);
    return true;
}

// `fetch_add` returns the value before the addition, so `bytes` is added again to get this
// thread's own total. With a limit of 1000 and 900 already counted, a block of 200 gives 1100 and
// aborts; reaching exactly 1000 passes.
void CountAllocation(size_t bytes) {
    if (!counting.load(std::memory_order_relaxed)) return;
    const uint64_t total = allocated.fetch_add(bytes, std::memory_order_relaxed) + bytes;
    const int64_t now =
        live.fetch_add(static_cast<int64_t>(bytes), std::memory_order_relaxed) + static_cast<int64_t>(bytes);
    int64_t high = peak.load(std::memory_order_relaxed);
    // A failed exchange reloads `high`, so the loop ends once this value is stored or another
    // thread has stored one at least as large.
    while (now > high && !peak.compare_exchange_weak(high, now, std::memory_order_relaxed)) {
    }
    // The order of the tests matters: `reported` is claimed only once the limit is really passed,
    // and never in report mode.
    if (mode == Mode::Check && total > limit.load(std::memory_order_relaxed) &&
        !reported.exchange(true, std::memory_order_relaxed))
        Abort(total);
}

void CountFree(size_t bytes) {
    if (!counting.load(std::memory_order_relaxed)) return;
    live.fetch_sub(static_cast<int64_t>(bytes), std::memory_order_relaxed);
}

#if defined(TS_FUZZ_SANITIZER_HOOKS)
void MallocHook(const volatile void*, size_t size) {
    CountAllocation(size);
}
void FreeHook(const volatile void* pointer) {
    // The hook receives no size, so the runtime is asked for it; testing `counting` first spares
    // that lookup outside an input.
    if (pointer && counting.load(std::memory_order_relaxed))
        CountFree(__sanitizer_get_allocated_size(pointer));
}
#endif

// Unset or empty keeps the harness's bound. "50,1000" allows a 10-byte input 50 x 10 + 1000 = 1500
// bytes. Text that fits neither form aborts, so a mistyped setting does not quietly run under
// another bound.
void ReadMode() {
    const char* setting = std::getenv("TS_FUZZ_COST");
    if (!setting || !*setting) return;
    if (std::strcmp(setting, "report") == 0) {
        mode = Mode::Report;
        return;
    }
    unsigned long long multiple = 0, base = 0;
    if (std::sscanf(setting, "%llu,%llu", &multiple, &base) == 2) {
        bound = {multiple, base};
        return;
    }
    Write("TS_FUZZ_COST: expected \"report\" or MULTIPLE,BASE\n");
    std::abort();
}

// Microseconds per byte come first, then a fixed allowance in milliseconds: "5,200" gives a
// 100-byte input 0.5 ms + 200 ms.
void ReadTimeBound() {
    const char* setting = std::getenv("TS_FUZZ_TIME");
    if (!setting || !*setting) return;
    unsigned long long microseconds = 0, milliseconds = 0;
    if (std::sscanf(setting, "%llu,%llu", &microseconds, &milliseconds) == 2) {
        timeBound = {microseconds, milliseconds};
        return;
    }
    Write("TS_FUZZ_TIME: expected MICROSECONDS,MILLISECONDS\n");
    std::abort();
}

} // namespace

void FuzzCost::Begin(const char* name, size_t size, FuzzCostBound harnessBound, FuzzTimeBound harnessTime) {
    // Runs on the first call only, so bounds passed by later calls have no effect. The environment
    // is read after the harness's values are stored, which is what lets it override them.
    static const bool installed = [&] {
        bound = harnessBound;
        timeBound = harnessTime;
        ReadMode();
        ReadTimeBound();
#if defined(TS_FUZZ_SANITIZER_HOOKS)
        // Must happen once: a second pair of hooks would count every allocation twice.
        __sanitizer_install_malloc_and_free_hooks(MallocHook, FreeHook);
#endif
        return true;
    }();
    (void)installed;
    // Keeps the pointer, not a copy, so the name must outlive the run; a string literal does.
    harness = name;
    inputSize = size;
    allocated.store(0, std::memory_order_relaxed);
    live.store(0, std::memory_order_relaxed);
    peak.store(0, std::memory_order_relaxed);
    reported.store(false, std::memory_order_relaxed);
    limit.store(bound.For(size), std::memory_order_relaxed);
    // Report mode passes no callback, so the time is measured without an overrun being reported.
    FuzzCpuWatch::Start(timeBound.NanosecondsFor(size), mode == Mode::Check ? TimeOverrun : nullptr);
    // Comes last, so nothing is counted against old totals or an old limit, and what starting the
    // watch allocates is not charged to the input.
    counting.store(true, std::memory_order_seq_cst);
}

// For an input that turns out larger than Begin was told: both limits rise while the bytes already
// counted stay. A size no larger than the current one changes nothing, so the limits never shrink
// during a run.
void FuzzCost::Grown(size_t size) {
    if (size <= inputSize) return;
    inputSize = size;
    limit.store(bound.For(size), std::memory_order_relaxed);
    FuzzCpuWatch::SetLimit(timeBound.NanosecondsFor(size));
}

void FuzzCost::End() {
    // Closed before the watch is stopped, so the work of ending is not charged to the input.
    counting.store(false, std::memory_order_seq_cst);
    FuzzCpuWatch::Stop();
    const uint64_t nanoseconds = FuzzCpuWatch::Used();
    if (mode == Mode::Check) {
        // An input past its time that ended before the watch looked.
        if (nanoseconds > timeBound.NanosecondsFor(inputSize) && !reported.exchange(true)) {
            WriteTimeLine(nanoseconds);
            PrintStack();
            std::abort();
        }
        return;
    }
    char line[256];
    // Order of the fields: harness, input bytes, bytes allocated, peak live bytes, CPU
    // milliseconds.
    std::snprintf(line, sizeof line, "fuzz cost: %s %zu %llu %lld %llu\n", harness.load(), inputSize.load(),
                  static_cast<unsigned long long>(allocated.load(std::memory_order_relaxed)),
                  static_cast<long long>(peak.load(std::memory_order_relaxed)),
                  static_cast<unsigned long long>(nanoseconds / 1000000));
    Write(line);
}

// Still readable after End; the next Begin sets it back to zero.
uint64_t FuzzCost::Allocated() {
    return allocated.load(std::memory_order_relaxed);
}

uint64_t FuzzCost::PeakLive() {
    // The cast loses nothing: the peak starts at zero and is only ever raised.
    return static_cast<uint64_t>(peak.load(std::memory_order_relaxed));
}

} // namespace TS50

#if !defined(TS_FUZZ_SANITIZER_HOOKS)
// Without a sanitizer's hooks, operator new and delete count (the standard library's other forms
// of them come down to these two).
void* operator new(size_t size) {
    // `malloc(0)` may return null, so one byte is requested instead and null can only mean
    // failure.
    void* pointer = std::malloc(size == 0 ? 1 : size);
    if (!pointer) throw std::bad_alloc();
    // Counts the block's real size, which can exceed the request, because delete can look up only
    // that figure and the two must cancel out.
    TS50::CountAllocation(malloc_usable_size(pointer));
    return pointer;
}

void operator delete(void* pointer) noexcept {
    if (pointer) TS50::CountFree(malloc_usable_size(pointer));
    std::free(pointer);
}

void operator delete(void* pointer, size_t) noexcept {
    // The size passed in is ignored, since it may be smaller than what new counted.
    operator delete(pointer);
}
#endif
