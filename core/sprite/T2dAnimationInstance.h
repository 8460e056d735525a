#pragma once

#include "core/base/str.h"
#include "core/sprite/T2dKeyFrame.h"
#include "core/sprite/TAnimationInstance.h"

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

struct lua_State;

namespace TS50 {

class T2dAnimation;
class TAnimatedTexture;
struct TSwitchTarget;

// Plays a timeline of an animated texture: walks its key frames as their times run out, shows their
// frames and carries out their commands (jumps, switches to other timelines, also of other animated
// textures, and Lua text run in the window script's state, steered through the instance's entry in
// the Lua table gAnimData). Time left over when a key frame ends carries into the next; at most
// 200 ms are caught up per update. The owning sprite updates it whenever it draws. Main thread only.
class T2dAnimationInstance : public TAnimationInstance {
public:
    // How many key frames one update (or one resume) may run before the walk is judged endless.
    static constexpr int kMaxKeyFramesPerUpdate = 1000;
    // The largest time step one update catches up.
    static constexpr int kMaxStep = 200;

    T2dAnimationInstance(const std::shared_ptr<TAnimation>& animation, const std::shared_ptr<TClock>& clock);
    // Removes the instance's entry from gAnimData.
    ~T2dAnimationInstance() override;

    static std::shared_ptr<T2dAnimationInstance> Create(const std::shared_ptr<TAnimation>& animation,
                                                        const std::shared_ptr<TClock>& clock = nullptr);

    void Update() override;
    void SetAnimation(const std::shared_ptr<TAnimation>& animation) override;
    // Keeps the elapsed time, and rewinds to key frame 0.
    void SetClock(const std::shared_ptr<TClock>& clock) override;
    // Resuming from a pause key frame moves on to the key frame after it at once.
    void SetPaused(bool paused) override;
    // Rewinds to key frame 0 (whose time counts as used up); other offsets are not supported.
    void SetTime(float seconds) override;

    // The frame to show; -1 before the first key frame ran or when a key frame shows none.
    int GetFrame() const { return m_keyIndex == -1 ? -1 : m_frame; }
    // The owner's own frame choice.
    void SetFrame(int frame) { m_frame = frame; }
    bool IsPlaying() const { return m_playing; }
    int GetKeyIndex() const { return m_keyIndex; }
    // The texture adopted by a switch to another texture's timeline, handed over once.
    std::shared_ptr<TAnimatedTexture> TakePendingTexture();
    // The number of key frames of the timeline; 0 without one.
    int KeyFrameCount() const;
    // The key frame at the current index, or the default one (a pause on frame 0) outside.
    T2dKeyFrame CurrentKeyFrame() const;
    // Past the last key frame: back on it, not playing, and true.
    bool CheckEnd();
    // "0x" and eight hexadecimal digits, unique among live instances: the key of its Lua entry.
    str GetIdentity() const;

private:
    // Executes key frames until one holds time; subtracts that time from the remaining time.
    void RunKeyFrames();
    // 0 to go on at once, else the milliseconds the key frame holds.
    int ExecuteKeyFrame();
    int ExecuteLua(const T2dKeyFrame& keyFrame);
    bool SwitchTimeline(const TSwitchTarget& target);
    // Whether a failed command is to be logged: once an update, as a walk that loops through it
    // (it takes no time) would log it a thousand times before the walk is cut.
    bool LogsFailure();
    void EnsureLuaData();
    void LuaPushIdentity(lua_State* L) const;
    // Sets the global thisAnim to this instance's entry of gAnimData, with the current timeline and
    // key index; false, with a log line, when there is no entry.
    bool SetThisAnim(lua_State* L) const;
    // The timeline's name, after its texture's asset name when it has a texture ("%s<%s>").
    str CurrentTimelineId() const;
    int KeyFrameDuration(const T2dKeyFrame& keyFrame) const;
    int KeyFrameTime(int time) const;
    str TimelineName() const;

    std::shared_ptr<T2dAnimation> m_animation2d;
    int32_t m_lastTime = 0;
    // Wider than the key frames' times, so that no sum of them overflows.
    int64_t m_remaining = 0;
    int m_keyIndex = -1;
    int m_frame = -1;
    int m_defaultTime = T2dKeyFrame::kTimeDefault;
    bool m_deferredPending = false;
    int m_deferredTarget = 0;
    bool m_playing = true;
    bool m_luaDataCreated = false;
    bool m_switched = false;
    std::shared_ptr<TAnimatedTexture> m_pendingTexture;
    // The texture whose timeline the last switch to another texture moved to: a timeline holds its
    // texture weakly, and the sprite may not have taken it yet. A timeline of no texture finds what
    // its switches name through it (the family of its switches, TAnimatedTexture::FindSwitchTarget).
    std::shared_ptr<TAnimatedTexture> m_switchedTexture;
    uint32_t m_identity = 0;
    // Key frames run since the current update (or resume) began, and whether a failed command was
    // logged since then.
    int m_executed = 0;
    bool m_failureLogged = false;
};

} // namespace TS50
