#include "tests/game/driver/SteppedClock.h"

#include "core/system/TPlatform.h"
#include "core/system/TTimeSource.h"

#include <atomic>

using namespace TS50;

namespace {
std::atomic<bool> gFrozen{false};
std::atomic<uint32_t> gNow{0};
std::atomic<uint32_t> gFrozenAt{0};
// Added to the platform's time while thawed; the 32-bit time wraps, and so does this.
std::atomic<uint32_t> gOffset{0};

uint32_t PlatformTime() {
    TPlatform* platform = TPlatform::PeekInstance();
    return platform ? platform->GetTime() : 0;
}
} // namespace

uint32_t SteppedClock::Read() {
    return gFrozen.load() ? gNow.load() : PlatformTime() + gOffset.load();
}

void SteppedClock::Freeze() {
    const uint32_t now = TTimeSource::Now();
    gNow.store(now);
    gFrozenAt.store(now);
    gFrozen.store(true);
    TTimeSource::SetReader(&SteppedClock::Read);
}

void SteppedClock::Advance(uint32_t milliseconds) {
    gNow.fetch_add(milliseconds);
}

void SteppedClock::Thaw() {
    // Stepped time may have run ahead of the platform's: the offset keeps it from going back.
    const uint32_t platform = PlatformTime();
    const uint32_t stepped = gNow.load();
    const int32_t ahead = static_cast<int32_t>(stepped - (platform + gOffset.load()));
    if (ahead > 0) gOffset.fetch_add(static_cast<uint32_t>(ahead));
    gFrozen.store(false);
}

uint32_t SteppedClock::Stepped() {
    return gNow.load() - gFrozenAt.load();
}
