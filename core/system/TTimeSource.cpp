/*
 * Answers the time from a reader held in an atomic pointer, or from a steady clock counted from
 * its first use when none is installed.
 */
#include "core/system/TTimeSource.h"

#include <atomic>
#include <chrono>

namespace TS50 {

namespace {

std::atomic<TTimeSource::TReader> gReader{nullptr};

std::uint32_t SteadyMilliseconds() {
    static const auto start = std::chrono::steady_clock::now();
    auto elapsed =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start);
    // The cut to 32 bits wraps after 2^32 ms, about 49.7 days.
    return static_cast<std::uint32_t>(elapsed.count());
}

} // namespace

std::uint32_t TTimeSource::Now() {
    TReader reader = gReader.load();
    return reader ? reader() : SteadyMilliseconds();
}

void TTimeSource::SetReader(TReader reader) {
    gReader.store(reader);
}

} // namespace TS50
