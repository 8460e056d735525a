#pragma once

#if defined(__has_feature)
#if __has_feature(address_sanitizer)
#include <sanitizer/lsan_interface.h>
#define TS_TEST_LEAK_CHECK 1
#endif
#endif

namespace TS50::support {

// Runs the leak check while every thread is steady, before the program exits, instead of in the
// check's own handler at exit: there it meets the driver's threads being joined and libraries
// being unloaded, and its tracer now and then crashes on them and fails a case that passed. What
// the check finds fails the program as before; the one at exit then does nothing.
inline void CheckLeaksNow() {
#ifdef TS_TEST_LEAK_CHECK
    __lsan_do_leak_check();
#endif
}

} // namespace TS50::support
