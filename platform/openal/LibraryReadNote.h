#pragma once

#include <cstddef>

#if defined(__SANITIZE_THREAD__)
#define TS_THREAD_SANITIZER 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TS_THREAD_SANITIZER 1
#endif
#endif

#if defined(TS_THREAD_SANITIZER)
extern "C" void __tsan_read_range(void* address, unsigned long size);
#endif

namespace TS50 {

// Tells ThreadSanitizer that the library about to be called reads these bytes of ours. The test
// runs ignore what OpenAL Soft does inside itself (its hand-offs to its mixer thread are invisible
// to the checker), its copy of our memory included; noting the read here, in our own code, keeps
// a race on those bytes reported. Does nothing in other builds.
inline void NoteLibraryRead(const void* bytes, size_t count) {
#if defined(TS_THREAD_SANITIZER)
    __tsan_read_range(const_cast<void*>(bytes), static_cast<unsigned long>(count));
#else
    (void)bytes;
    (void)count;
#endif
}

} // namespace TS50
