#pragma once

#include <cstdint>
#include <memory>

namespace TS50 {

class TSoundInstance;
class TSoundListener;

// A queued listener call: at once (position 0: a segment finished), or once the instance's play
// clock has reached position milliseconds (the sound finished).
struct TSoundCallback {
    std::shared_ptr<TSoundInstance> instance;
    TSoundListener* listener = nullptr;
    uint32_t position = 0;
};

} // namespace TS50
