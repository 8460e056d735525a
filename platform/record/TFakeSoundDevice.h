#pragma once

#include "core/sound/TSoundDevice.h"

#include <memory>
#include <mutex>
#include <vector>

namespace TS50 {

class TFakeSoundVoice;

// A sound device for tests: it makes fake voices (platform/record/TFakeSoundVoice.h) and lets
// the test find the ones still alive.
class TFakeSoundDevice : public TSoundDevice {
public:
    TSoundResult CreateVoice(const TSoundFormat& format, uint32_t bytes,
                             std::shared_ptr<TSoundVoice>& voice) override;

    // The voices still alive, in the order they were made.
    std::vector<std::shared_ptr<TFakeSoundVoice>> Voices() const;
    // The newest live voice, or empty.
    std::shared_ptr<TFakeSoundVoice> LastVoice() const;
    // The formats of every voice ever made, in order.
    std::vector<TSoundFormat> CreatedFormats() const;

private:
    mutable std::mutex m_lock;
    std::vector<std::weak_ptr<TFakeSoundVoice>> m_voices;
    std::vector<TSoundFormat> m_formats;
};

} // namespace TS50
