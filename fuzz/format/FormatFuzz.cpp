// The engine's formatter on an arbitrary format text, with one argument of each kind it renders.
#include "core/base/str.h"
#include "fuzz/support/FuzzCost.h"

#include <cstdint>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    const str format(reinterpret_cast<const char*>(data), int(size));
    const str text("t\xc3\xa9xt");
    (void)str::Format(format, 42, text, 2.5, "literal", -7L, 'c', true, 3000000000UL);
    (void)str::Format(format, text);
    (void)str::Format(format, 1.0f);
    return 0;
}
