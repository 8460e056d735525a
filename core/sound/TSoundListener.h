#pragma once

namespace TS50 {

class TSoundInstance;

// Told about an instance's playback, on the main thread (through the sound manager's callback
// queue): when the instance moves on to its next queued segment, and when its last segment has
// played to its end.
class TSoundListener {
public:
    virtual ~TSoundListener() = default;
    virtual void OnSegmentFinished(TSoundInstance& instance) = 0;
    virtual void OnSoundFinished(TSoundInstance& instance) = 0;
};

} // namespace TS50
