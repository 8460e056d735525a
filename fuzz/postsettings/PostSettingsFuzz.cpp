// The post settings file ("user:postsettings.xml") the metrics service hands out: whether it
// disables the exit metrics post, on a few dates. A file that disables posting until a date
// disables it on every earlier date too.
#include "core/online/TMetricsPost.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <cstdint>
#include <cstdlib>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const char* text = reinterpret_cast<const char*>(data);
    const bool late = TMetricsPost::IsPostingDisabledBy(text, size, 21000101);
    const bool early = TMetricsPost::IsPostingDisabledBy(text, size, 20240101);
    if (late && !early) std::abort();
    return 0;
}
