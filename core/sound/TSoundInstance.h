#pragma once

#include "core/base/str.h"

#include <atomic>
#include <memory>
#include <mutex>

namespace TS50 {

class TClock;
class TSound;
class TSoundInstanceData;
class TSoundListener;

// One playing sound: it belongs to a sound, has its own play clock and drives one voice through
// its instance data. The sound manager keeps it until it is done, also when the caller drops it
// at once. With the setting "warnondeadsound" on, it only watches its sound, so that a looping
// or music instance whose sound has gone is killed by the sound thread.
class TSoundInstance : public std::enable_shared_from_this<TSoundInstance> {
public:
    TSoundInstance(const std::shared_ptr<TSound>& sound, bool looping);
    virtual ~TSoundInstance();
    TSoundInstance(const TSoundInstance&) = delete;
    TSoundInstance& operator=(const TSoundInstance&) = delete;

    // Gives the instance data its back reference; called right after creation.
    void AttachData();

    // Starts from the beginning (or stays paused when all sound is paused); restarts the clock.
    void Play(float fadeIn);
    // Stops for good, at once or after a fade-out of fadeOut seconds.
    void Kill(float fadeOut);
    void SetPaused(bool pause);
    void SetVolume(float volume);
    // The sound thread's refill.
    void Service();
    // True once it has played to its end or has been stopped (or, watching a dead sound while
    // looping or outside group 0, kills itself).
    bool IsDonePlaying();

    // The listener told about the end of segments and of the sound; not owned.
    void SetListener(TSoundListener* listener);

    bool IsLooping() const { return m_looping; }
    bool IsPaused() const { return m_paused.load(); }
    bool IsKilled() const { return m_killed.load(); }
    // The owner's group, or the group the instance was made with when it has no owner.
    int GetGroup() const;
    // The sound while it lives (either may be empty).
    std::shared_ptr<TSound> GetOwner() const;
    void SetOwner(const std::shared_ptr<TSound>& sound);
    // Milliseconds of play time.
    int GetPlayTime() const;

private:
    std::atomic<bool> m_paused{false};
    std::atomic<bool> m_killed{false};
    const bool m_looping;
    const int m_group;
    std::shared_ptr<TClock> m_clock;
    // The owner fields change on the sound thread (a new segment) and are read on the main thread.
    mutable std::mutex m_ownerLock;
    const bool m_watchOwner;
    std::weak_ptr<TSound> m_watchedOwner;
    str m_ownerName;
    std::shared_ptr<TSound> m_heldOwner;
    std::unique_ptr<TSoundInstanceData> m_data;
};

} // namespace TS50
