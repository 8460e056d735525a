#pragma once

#include "core/base/TMutex.h"
#include "core/sound/TSoundCallback.h"

#include <atomic>
#include <deque>
#include <map>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

namespace TS50 {

class TSound;
class TSoundDevice;
class TSoundInstance;
class TSoundManagerData;
class TSoundThread;

// The owner of every playing sound: the live instances, the master volume and one volume factor
// per group (0 sound effects, 1 music), the paused state of all sound, and the queue of listener
// calls that the main thread delivers. Its sound thread services the instances every 30 ms.
//
// Threads: the main thread plays, stops, pauses, sets volumes and delivers callbacks; the sound
// thread runs Update. The manager's lock guards the instances, the volumes and the queue, and is
// always taken before an instance's own lock. It is held for bookkeeping only: the refills, which
// decode, run without it.
class TSoundManager {
public:
    // Becomes the process's manager, takes the device (null: no sound output) and starts the
    // sound thread unless told not to (tests then call Update themselves).
    explicit TSoundManager(std::unique_ptr<TSoundDevice> device, bool startThread = true);
    // Stops the thread, then every instance, and lets the device go.
    virtual ~TSoundManager();
    TSoundManager(const TSoundManager&) = delete;
    TSoundManager& operator=(const TSoundManager&) = delete;

    // Pauses or resumes every live instance; setting the current state again does nothing.
    void SetPaused(bool paused);
    bool IsPaused() const { return m_paused.load(); }
    // The game-state key "mute": muting remembers the master volume and sets it to 0; unmuting
    // puts it back unless the master volume was changed meanwhile.
    void SetMuted(bool muted);

    // Kills and forgets every live instance of the sound.
    void StopSound(const std::shared_ptr<TSound>& sound);
    // Kills and forgets every live instance of the group; -1 means every group.
    void StopGroup(int group);
    void AddInstance(const std::shared_ptr<TSoundInstance>& instance);
    size_t GetInstanceCount();

    void QueueCallback(const TSoundCallback& callback);
    // Delivers the queued callbacks that are due (at most as many as were queued at the start).
    void DispatchCallbacks();
    // Called once per frame: delivers on every second call.
    void PumpCallbacks();

    // The master volume times the group's factor, read without the lock (main thread); -1 and
    // groups without a factor give the master volume.
    float GetGroupVolume(int group) const;
    // The same under the lock; -1 is looked up like any group.
    float GetEffectiveVolume(int group);
    void SetMasterVolume(float volume);
    void SetGroupVolume(int group, float factor);
    // Gives every live instance its group's volume.
    void ApplyVolumes();

    // The sound thread's pass: drops the instances that are done, gives the others their volume
    // (which moves fades on), then refills them after letting go of the lock. One pass runs at a
    // time.
    void Update();

private:
    TMutex m_mutex;
    std::deque<TSoundCallback> m_callbacks;
    std::unique_ptr<TSoundManagerData> m_data;
    std::atomic<bool> m_paused{false};
    std::unique_ptr<TSoundThread> m_thread;
    float m_masterVolume = 1.0f;
    std::map<int, float> m_groupVolumes;
    std::unordered_set<std::shared_ptr<TSoundInstance>> m_instances;
    // Taken by Update alone, around the whole pass; guards m_serviced.
    std::mutex m_updateMutex;
    // The instances the current pass refills (kept between passes, so that a pass does not
    // allocate).
    std::vector<std::shared_ptr<TSoundInstance>> m_serviced;
    int m_pumpCounter = 0;
    bool m_muted = false;
    float m_volumeBeforeMute = 1.0f;
};

// The manager, or null when there is none.
TSoundManager* PeekSoundManager();

} // namespace TS50
