#pragma once

#include "core/sound/TSoundDevice.h"

namespace TS50 {

// The sound device of a machine without sound output: its voices play silently in real time
// (platform/record/TNullSoundVoice.h).
class TNullSoundDevice : public TSoundDevice {
public:
    TSoundResult CreateVoice(const TSoundFormat& format, uint32_t bytes,
                             std::shared_ptr<TSoundVoice>& voice) override;
};

} // namespace TS50
