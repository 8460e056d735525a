#pragma once

#include "core/base/str.h"

namespace TS50 {

// A switch target, "timeline" or "texture<timeline>": the texture is the text before the last "<",
// kept as given, as the name its load is found by (NormaliseAnimationName: every spelling of the
// same load finds its one texture, other options that change the load another) and as its file's
// key (AnimationFileKey), all empty for a timeline of the same texture; the timeline is the text
// between the first "<" and the ">" after it.
struct TSwitchTarget {
    str texture;
    str load;
    str file;
    str timeline;
};

// One step of a 2D timeline: which frame to show, for how long, and which command to run.
struct T2dKeyFrame {
    // Kinds.
    static constexpr int kFrame = 0;
    static constexpr int kJump = 1;
    static constexpr int kSwitch = 2;
    static constexpr int kLua = 3;
    static constexpr int kTimeOnly = 4;
    static constexpr int kComment = 5;
    // Special times.
    static constexpr int kTimePause = -1;
    static constexpr int kTimeDefault = -2;

    int time = kTimePause; // milliseconds it lasts; kTimePause pauses here, kTimeDefault: none given
    int frame = 0;         // frame index to show, from 0; -1 shows none
    int kind = kTimeOnly;
    str name; // the target of jumps by name
    str text; // the command's argument: jump target, timeline, Lua text or comment
    // A switch's target split once, when the timeline is finished (SplitSwitchTarget).
    TSwitchTarget switchTarget;
};

} // namespace TS50
