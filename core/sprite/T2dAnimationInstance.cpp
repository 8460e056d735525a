/*
 * Walks a timeline's key frames against a clock. Update turns elapsed time into a step, while
 * m_remaining holds, as a negative number, the milliseconds the current key frame still has to
 * last. Once a step covers that, RunKeyFrames executes key frames until ExecuteKeyFrame returns
 * something other than 0, which means time is held. Commands steer the walk by moving m_keyIndex,
 * or through m_switched, which makes Update start over on a new timeline. Lua key frames leave
 * their commands in the instance's table in gAnimData, and ExecuteLua reads them back after the
 * run.
 */
#include "core/sprite/T2dAnimationInstance.h"

#include "core/base/TTraceLog.h"
#include "core/sprite/T2dAnimation.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/sprite/TTimelineScript.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <utility>

namespace TS50 {

namespace {

// What a Lua field that is absent reads as.
constexpr double kAbsent = -100.0;

// Counted up without a lock, which relies on instances being constructed on the main thread.
uint32_t gLastIdentity = 0;

// Truncation toward zero inside the integer range; not a number gives 0.
int TruncateToInt(double value) {
    if (std::isnan(value)) return 0;
    // Converting a double outside the int range is undefined behaviour, so such values are clamped
    // first: 2.9 gives 2, 3e10 gives INT_MAX.
    if (value >= static_cast<double>(INT_MAX)) return INT_MAX;
    if (value <= static_cast<double>(INT_MIN)) return INT_MIN;
    return static_cast<int>(value);
}

// Pushes the global table gAnimData, where every instance keeps its Lua state; false, with a
// log line and nothing pushed, when it is not a table.
bool PushAnimData(lua_State* L) {
    lua_getfield(L, LUA_GLOBALSINDEX, "gAnimData");
    if (lua_istable(L, -1)) return true;
    lua_pop(L, 1);
    TraceLog("Lua error: gAnimData is not a table");
    return false;
}

// A field of the table at index t as text (numbers converted); the fallback when it is neither.
str StringField(lua_State* L, int t, const char* key) {
    lua_getfield(L, t, key);
    str value;
    if (lua_type(L, -1) == LUA_TSTRING || lua_type(L, -1) == LUA_TNUMBER) {
        size_t length = 0;
        const char* text = lua_tolstring(L, -1, &length);
        value = str(text, static_cast<int>(length));
    }
    lua_pop(L, 1);
    return value;
}

// lua_isnumber also accepts a string that converts, so "50" reads as 50. A field that really holds
// -100 can't be told from a missing one.
double NumberField(lua_State* L, int t, const char* key) {
    lua_getfield(L, t, key);
    const double value = lua_isnumber(L, -1) ? lua_tonumber(L, -1) : kAbsent;
    lua_pop(L, 1);
    return value;
}

// t has to be an absolute index, as the pushed nil shifts relative ones. Commands are cleared
// because the table outlives the key frame; left in place, they would be carried out again at the
// next Lua key frame.
void ClearField(lua_State* L, int t, const char* key) {
    lua_pushnil(L);
    lua_setfield(L, t, key);
}

} // namespace

T2dAnimationInstance::T2dAnimationInstance(const std::shared_ptr<TAnimation>& animation,
                                           const std::shared_ptr<TClock>& clock)
    : TAnimationInstance(animation, clock), m_animation2d(CastTo2dAnimation(animation)) {
    m_lastTime = static_cast<int32_t>(GetElapsedMilliseconds());
    if (++gLastIdentity == 0) ++gLastIdentity;
    m_identity = gLastIdentity;
}

T2dAnimationInstance::~T2dAnimationInstance() {
    if (!m_luaDataCreated) return;
    TTimelineScript* script = TTimelineScript::Peek();
    lua_State* L = script ? script->GetLuaState() : nullptr;
    if (!L || !PushAnimData(L)) return;
    // The stack is now gAnimData, identity, nil: storing nil removes the entry, and the last pop
    // takes gAnimData off.
    LuaPushIdentity(L);
    lua_pushnil(L);
    lua_settable(L, -3);
    lua_pop(L, 1);
}

std::shared_ptr<T2dAnimationInstance>
T2dAnimationInstance::Create(const std::shared_ptr<TAnimation>& animation,
                             const std::shared_ptr<TClock>& clock) {
    return std::make_shared<T2dAnimationInstance>(animation, clock);
}

str T2dAnimationInstance::GetIdentity() const {
    return str::Printf("0x%08x", m_identity);
}

std::shared_ptr<TAnimatedTexture> T2dAnimationInstance::TakePendingTexture() {
    std::shared_ptr<TAnimatedTexture> texture = std::move(m_pendingTexture);
    m_pendingTexture.reset();
    return texture;
}

int T2dAnimationInstance::KeyFrameCount() const {
    return m_animation2d ? static_cast<int>(m_animation2d->GetKeyFrames().size()) : 0;
}

T2dKeyFrame T2dAnimationInstance::CurrentKeyFrame() const {
    if (m_animation2d && m_keyIndex >= 0 && m_keyIndex < KeyFrameCount())
        return m_animation2d->GetKeyFrames()[m_keyIndex];
    T2dKeyFrame pause;
    pause.time = T2dKeyFrame::kTimePause;
    pause.frame = 0;
    pause.kind = T2dKeyFrame::kTimeOnly;
    return pause;
}

bool T2dAnimationInstance::CheckEnd() {
    const int count = KeyFrameCount();
    // With five key frames, index 5 goes back to 4 and the last one stays current. An empty
    // timeline ends at index -1, for which GetFrame returns -1.
    if (m_keyIndex != count) return false;
    m_keyIndex = count - 1;
    m_playing = false;
    return true;
}

str T2dAnimationInstance::TimelineName() const {
    return m_animation2d ? m_animation2d->GetName() : str();
}

str T2dAnimationInstance::CurrentTimelineId() const {
    const std::shared_ptr<TAnimatedTexture> texture = m_animation2d ? m_animation2d->GetTexture() : nullptr;
    if (!texture) return TimelineName();
    return str::Printf("%s<%s>", texture->GetSourceName().CStr(), TimelineName().CStr());
}

int T2dAnimationInstance::KeyFrameTime(int time) const {
    if (m_animation2d) return m_animation2d->GetKeyFrameTime(time, m_defaultTime);
    // Without a timeline there is no frame time.
    if (time == T2dKeyFrame::kTimePause) return 0;
    if (time != T2dKeyFrame::kTimeDefault) return time;
    return m_defaultTime != T2dKeyFrame::kTimeDefault ? m_defaultTime : 0;
}

// Follows the same rule as T2dAnimation::GetKeyFrameDuration but also works without a timeline, so
// the two have to change together.
int T2dAnimationInstance::KeyFrameDuration(const T2dKeyFrame& keyFrame) const {
    switch (keyFrame.kind) {
    case T2dKeyFrame::kJump:
    case T2dKeyFrame::kSwitch:
    case T2dKeyFrame::kLua:
        return 0;
    default:
        return KeyFrameTime(keyFrame.time);
    }
}

// ------------------------------------------------------------------------------------------------
// The walk

void T2dAnimationInstance::Update() {
    TAnimationInstance::Update();
    const int32_t now = static_cast<int32_t>(GetElapsedMilliseconds());
    // A second update within the same millisecond has nothing to do, except before the first key
    // frame, which must run even when no time has passed.
    if (now == m_lastTime && m_keyIndex != -1) return;
    if (!m_playing) return;
    m_executed = 0;
    m_failureLogged = false;
    // After a switch the new timeline gets what is left of the step, not the whole step again.
    int64_t carried = -1;

    for (;;) {
        if (IsPaused()) return;
        bool start = true;
        if (m_keyIndex == -1)
            m_keyIndex = 0;
        else if (m_frame != -1)
            start = false;
        bool switched = false;
        if (start) {
            m_frame = 0;
            m_remaining = 0;
            RunKeyFrames();
            switched = m_switched;
        }
        if (!switched) {
            // An update 1000 ms after the last one advances by 200. The subtraction is done in 64
            // bits so that it can't overflow.
            int64_t step = carried >= 0 ? carried : std::min<int64_t>(int64_t(now) - m_lastTime, kMaxStep);
            for (;;) {
                const T2dKeyFrame keyFrame = CurrentKeyFrame();
                // With m_remaining at -70, a step of 30 leaves -40 and the key frame stays. A step
                // of 90 gets past it, and adding m_remaining to the step below leaves 20 for the
                // next one.
                if (!m_playing || m_remaining + step < 0) {
                    m_remaining += step;
                    m_lastTime = now;
                    return;
                }
                // A key frame with a duration is done and left behind. A Lua key frame has 0 here
                // and is executed a second time, which is when ExecuteLua takes its deferred
                // target.
                if (KeyFrameDuration(keyFrame) != 0) {
                    ++m_keyIndex;
                    if (CheckEnd()) return;
                }
                step += m_remaining;
                m_remaining = 0;
                RunKeyFrames();
                if (IsPaused()) {
                    // The step is used up: the time until now must not count again after a resume.
                    m_lastTime = now;
                    m_switched = false;
                    return;
                }
                if (m_switched) {
                    // If 20 ms are left at the switch, a first key frame of 100 ms in the new
                    // timeline starts with 80 still to hold.
                    carried = std::max<int64_t>(step, 0);
                    break;
                }
            }
        }
        m_switched = false;
        if (!m_playing) return;
    }
}

void T2dAnimationInstance::RunKeyFrames() {
    for (;;) {
        // Key frames that take no time could otherwise follow one another for ever (a jump to
        // itself, two timelines switching to each other).
        if (++m_executed > kMaxKeyFramesPerUpdate) {
            TraceLog(str::Printf(
                "Animation failure: Timeline %s ran %d key frames without holding time; it is stopped",
                TimelineName().CStr(), kMaxKeyFramesPerUpdate));
            m_playing = false;
            m_remaining -= 1;
            return;
        }
        const int held = ExecuteKeyFrame();
        if (held != 0) {
            m_remaining -= held;
            return;
        }
    }
}

int T2dAnimationInstance::ExecuteKeyFrame() {
    // A copy, not a reference: a switch replaces the timeline, which may free its key frames while
    // the target or the text is still in use.
    const T2dKeyFrame keyFrame = CurrentKeyFrame();
    switch (keyFrame.kind) {
    case T2dKeyFrame::kFrame:
        m_frame = keyFrame.frame;
        [[fallthrough]];
    case T2dKeyFrame::kTimeOnly: {
        if (keyFrame.time == T2dKeyFrame::kTimePause) {
            SetPaused(true);
            return 1;
        }
        const int duration = KeyFrameDuration(keyFrame);
        // The index isn't advanced here, so a result of 0 would make RunKeyFrames execute the same
        // key frame again at once; a duration of 0 therefore holds for 1 ms.
        return duration != 0 ? duration : 1;
    }
    case T2dKeyFrame::kJump:
        m_keyIndex = keyFrame.text.ToInt();
        if (m_keyIndex < 0 || m_keyIndex >= KeyFrameCount()) {
            if (LogsFailure())
                TraceLog(str::Printf(
                    "Animation failure: Timeline %s has a jumpto command that references an illegal "
                    "keyframe %d",
                    TimelineName().CStr(), m_keyIndex));
            m_keyIndex = 0;
        }
        return CheckEnd() ? 1 : 0;
    case T2dKeyFrame::kSwitch:
        // The 1 ends RunKeyFrames so that Update can see m_switched. The millisecond itself is
        // dropped, as the new timeline starts with m_remaining at 0.
        if (SwitchTimeline(keyFrame.switchTarget)) return 1;
        if (LogsFailure())
            TraceLog(str::Printf("Animation switch-to command has invalid target animation %s",
                                 keyFrame.text.CStr()));
        // Executing the same key frame again would fail again: move on.
        ++m_keyIndex;
        return CheckEnd() ? 1 : 0;
    case T2dKeyFrame::kComment:
        ++m_keyIndex;
        return CheckEnd() ? 1 : 0;
    case T2dKeyFrame::kLua:
        return ExecuteLua(keyFrame);
    default:
        return CheckEnd() ? 1 : 0;
    }
}

int T2dAnimationInstance::ExecuteLua(const T2dKeyFrame& keyFrame) {
    // This is the second visit to a key frame whose script asked for a hold. With delay 300 at key
    // frame 4, the first visit stored target 5, stayed at 4 and returned 300; this one goes to 5
    // and executes it without running the text again.
    if (m_deferredPending) {
        m_deferredPending = false;
        m_keyIndex = m_deferredTarget;
        return ExecuteKeyFrame();
    }
    TTimelineScript* script = TTimelineScript::Peek();
    int next = m_keyIndex + 1;
    int result = 0;
    if (script) {
        EnsureLuaData();
        lua_State* L = script->GetLuaState();
        // thisAnim = gAnimData[identity]; thisAnim.current = { a = timeline, kf = key index }; then
        // the key frame's own text.
        if (SetThisAnim(L)) script->RunKeyFrame(keyFrame.text);
        L = script->GetLuaState();
        const int top = lua_gettop(L);
        lua_getfield(L, LUA_GLOBALSINDEX, "thisAnim");
        if (lua_istable(L, -1)) {
            const int t = lua_gettop(L);
            const str jumpTo = StringField(L, t, "jumpto");
            const str switchTo = StringField(L, t, "switchtotimeline");
            const double delay = NumberField(L, t, "delay");
            const double textureFrame = NumberField(L, t, "textureframe");
            const double defaultTime = NumberField(L, t, "defaulttime");

            // Comes before delay and textureframe because both may fall back on the default time:
            // defaulttime 80 with delay -2 holds 80 ms.
            if (defaultTime != kAbsent) {
                ClearField(L, t, "defaulttime");
                m_defaultTime = TruncateToInt(defaultTime);
            }
            if (!switchTo.IsEmpty()) {
                ClearField(L, t, "switchtotimeline");
                if (SwitchTimeline(SplitSwitchTarget(switchTo))) {
                    result = 1;
                    next = -1;
                } else if (LogsFailure()) {
                    TraceLog(str::Printf(
                        "Animation Lua command failed: switchtotimeline target timeline [%s] not found.",
                        switchTo.CStr()));
                }
            }
            // Handled after the switch, so a name is looked up in the timeline just switched to
            // and its index replaces the -1. Text that converts to 0 but doesn't begin with '0' is
            // taken as a name.
            if (!jumpTo.IsEmpty()) {
                ClearField(L, t, "jumpto");
                next = jumpTo.ToInt();
                if (next == 0 && jumpTo.CharAt(0) != '0')
                    next = m_animation2d ? m_animation2d->FindKeyFrame(jumpTo) : -1;
            }
            if (delay != kAbsent) {
                ClearField(L, t, "delay");
                m_deferredTarget = next;
                next = m_keyIndex;
                m_deferredPending = true;
                if (TruncateToInt(delay) == T2dKeyFrame::kTimePause) {
                    SetPaused(true);
                    result = 1;
                } else {
                    result = KeyFrameTime(TruncateToInt(delay));
                }
            }
            if (textureFrame != kAbsent) {
                ClearField(L, t, "textureframe");
                // With a delay the target is stored already and next is the current index; storing
                // that would bring the walk back to this key frame.
                if (!m_deferredPending) {
                    m_deferredTarget = next;
                    m_deferredPending = true;
                }
                next = m_keyIndex;
                m_frame = TruncateToInt(textureFrame);
                // A textureframe of 3 on its own shows frame 3 for the default time; a delay given
                // with it decides the time instead.
                if (delay == kAbsent) result = KeyFrameTime(T2dKeyFrame::kTimeDefault);
            }
        }
        lua_settop(L, top);
    }
    m_keyIndex = next;
    return CheckEnd() ? 1 : result;
}

void T2dAnimationInstance::EnsureLuaData() {
    if (m_luaDataCreated) return;
    TTimelineScript* script = TTimelineScript::Peek();
    lua_State* L = script ? script->GetLuaState() : nullptr;
    if (L && PushAnimData(L)) {
        // gAnimData[identity] = { defaultframetime = default time, stack = {} }
        LuaPushIdentity(L);
        lua_createtable(L, 0, 2);
        lua_pushnumber(L, m_defaultTime);
        lua_setfield(L, -2, "defaultframetime");
        lua_newtable(L);
        lua_setfield(L, -2, "stack");
        lua_settable(L, -3);
        lua_pop(L, 1);
    }
    // Set even when the entry couldn't be stored, so creation is tried once per instance.
    m_luaDataCreated = true;
}

void T2dAnimationInstance::LuaPushIdentity(lua_State* L) const {
    const str identity = GetIdentity();
    lua_pushlstring(L, identity.CStr(), static_cast<size_t>(identity.ByteLength()));
}

bool T2dAnimationInstance::SetThisAnim(lua_State* L) const {
    if (!PushAnimData(L)) return false;
    LuaPushIdentity(L);
    // The lookup replaces the identity with the entry, and removing gAnimData from beneath it
    // leaves the entry alone on the stack. The last lua_setfield pops it.
    lua_gettable(L, -2);
    lua_remove(L, -2);
    if (!lua_istable(L, -1)) {
        lua_pop(L, 1);
        TraceLog(str::Printf("Lua error: no animation data for %s", GetIdentity().CStr()));
        return false;
    }
    const str timeline = CurrentTimelineId();
    lua_createtable(L, 0, 2);
    lua_pushlstring(L, timeline.CStr(), static_cast<size_t>(timeline.ByteLength()));
    lua_setfield(L, -2, "a");
    lua_pushnumber(L, m_keyIndex);
    lua_setfield(L, -2, "kf");
    lua_setfield(L, -2, "current");
    lua_setfield(L, LUA_GLOBALSINDEX, "thisAnim");
    return true;
}

bool T2dAnimationInstance::LogsFailure() {
    return !std::exchange(m_failureLogged, true);
}

bool T2dAnimationInstance::SwitchTimeline(const TSwitchTarget& target) {
    std::shared_ptr<TAnimatedTexture> texture = m_animation2d ? m_animation2d->GetTexture() : nullptr;
    const bool sameTexture = target.load.IsEmpty();
    if (!sameTexture) {
        // The same load is found again whatever the spelling of its name, and another load (other
        // options that change it) made once: by the texture playing, its family of switches.
        if (!texture) texture = m_switchedTexture;
        texture = texture ? texture->FindSwitchTarget(target) : TAnimatedTexture::Get(target.texture, false);
        if (texture) m_switchedTexture = texture;
    }
    std::shared_ptr<TKeyFramedAnimation> timeline =
        texture ? texture->FindAnimation(target.timeline) : nullptr;
    // A failed switch leaves the animation, the index and the frame as they were, so the caller
    // can move on to the next key frame.
    if (!timeline) return false;
    // The same texture: nothing for the sprite to adopt.
    if (!sameTexture) m_pendingTexture = texture;
    SetAnimation(timeline);
    // The two -1 values make Update start the new timeline from its first key frame, and
    // m_switched stops it from charging the rest of the step to the old one.
    m_keyIndex = -1;
    m_frame = -1;
    m_switched = true;
    return true;
}

// ------------------------------------------------------------------------------------------------
// Owner's controls

void T2dAnimationInstance::SetAnimation(const std::shared_ptr<TAnimation>& animation) {
    m_animation2d = CastTo2dAnimation(animation);
    TAnimationInstance::SetAnimation(animation);
}

void T2dAnimationInstance::SetPaused(bool paused) {
    const bool wasPaused = IsPaused();
    TAnimationInstance::SetPaused(paused);
    // The walk's own SetPaused(true) calls end here. CurrentKeyFrame gives a pause outside the
    // timeline, so resuming before the first update moves from -1 to key frame 0.
    if (!wasPaused || paused || CurrentKeyFrame().time != T2dKeyFrame::kTimePause) return;
    // Resumed from a pause key frame: on to the next one at once.
    ++m_keyIndex;
    if (m_keyIndex == KeyFrameCount()) {
        --m_keyIndex;
        m_playing = false;
    } else {
        // This run happens outside Update and needs a fresh count, or key frames already run would
        // use up part of its limit.
        m_executed = 0;
        m_failureLogged = false;
        RunKeyFrames();
    }
}

void T2dAnimationInstance::SetTime(float seconds) {
    TAnimationInstance::SetTime(seconds);
    m_playing = true;
    m_keyIndex = 0;
    m_remaining = 0;
    m_lastTime = static_cast<int32_t>(GetElapsedMilliseconds());
    if (seconds != 0.0f)
        TraceLog("Tumbleset doesn't support arbitrary time offsets within a keyframed animation; rewinding.");
}

void T2dAnimationInstance::SetClock(const std::shared_ptr<TClock>& clock) {
    // Read before the clock changes, then handed to SetTime, which also takes m_lastTime from the
    // new clock; otherwise the next step would be the difference between two clocks' readings.
    const float elapsed = GetElapsed();
    TAnimationInstance::SetClock(clock);
    SetTime(elapsed);
}

} // namespace TS50
