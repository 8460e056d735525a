#include "platform/gl/DriverFrameMemory.h"

#include <mutex>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace TS50 {

void RetainDriverFrameMemory() {
    static std::once_flag once;
    std::call_once(once, [] {
#if defined(__GLIBC__)
        // Setting the trim threshold stops the library moving its mapping threshold up as large
        // blocks are freed; this sets it where that adjustment ends, so large blocks made and freed
        // again and again keep coming from the heap as before.
        mallopt(M_TRIM_THRESHOLD, static_cast<int>(kRetainedDriverBytes));
        mallopt(M_MMAP_THRESHOLD, static_cast<int>(kRetainedDriverBytes / 2));
#endif
    });
}

namespace {
#if defined(__GLIBC__)
// The retained memory is kept by every arena, so each thread's arena (the loader's helpers, the
// driver's rasteriser threads, the sound mixer) would keep its own freed memory as well: one arena
// for all shares it. Set as the program starts, before any thread has made an arena of its own.
const int gOneArena = mallopt(M_ARENA_MAX, 1);
#endif
} // namespace

} // namespace TS50
