#pragma once

#include "core/sound/TSoundTypes.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TSoundVoice;

// The sound output the sound manager plays through: it makes voices, each a ring of PCM bytes
// (core/sound/TSoundVoice.h). Implementations live in platform/: OpenAL Soft, a null device that
// plays nothing in real time, and a fake whose cursors tests move. Any thread may create voices.
class TSoundDevice {
public:
    virtual ~TSoundDevice() = default;

    // A stopped voice of the format with a ring of bytes bytes (silence), cursors at 0.
    virtual TSoundResult CreateVoice(const TSoundFormat& format, uint32_t bytes,
                                     std::shared_ptr<TSoundVoice>& voice) = 0;
};

} // namespace TS50
