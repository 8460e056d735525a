#pragma once

// Lane loops over a tile (TParticleBatchCall) are built twice on x86-64: for the baseline vector
// width and for AVX2, and the processor the program runs on picks one when the program starts. The
// two give the same floats: AVX2 brings registers twice as wide, not fused multiply-adds (those
// would round once where the particle-by-particle path rounds twice).
// Only free functions may be cloned (not virtual ones): each batch function's lane loop is one.
// ThreadSanitizer instruments the function that picks the build, which runs before it is ready:
// its builds keep the baseline loops.
#if defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TS_LANE_CLONES_UNSUPPORTED
#endif
#endif
#if defined(__SANITIZE_THREAD__)
#define TS_LANE_CLONES_UNSUPPORTED
#endif

#if defined(__x86_64__) && !defined(TS_LANE_CLONES_UNSUPPORTED) &&                                           \
    ((defined(__GNUC__) && !defined(__clang__)) || (defined(__clang__) && __clang_major__ >= 14))
#define TS_LANE_CLONES __attribute__((target_clones("avx2", "default")))
#else
#define TS_LANE_CLONES
#endif
// Function templates too, where the compiler can clone them (clang cannot yet: theirs keep the
// baseline loop).
#if defined(__clang__)
#define TS_LANE_CLONES_TEMPLATE
#else
#define TS_LANE_CLONES_TEMPLATE TS_LANE_CLONES
#endif
