#pragma once

#include "core/base/TMat3.h"
#include "core/base/TRect.h"
#include "core/base/TVec2.h"
#include "core/base/TVec4.h"
#include "core/render/TBlendMode.h"

namespace TS50 {

// Everything a texture needs to draw itself once: transform, pivot, tint, opacity, an optional
// source rectangle, flag bits and a blend mode. A plain value, copied freely.
struct TDrawState {
    // Flag bits as texture drawing reads them.
    static constexpr int kMirrorX = 0x01;
    static constexpr int kMirrorY = 0x02;
    static constexpr int kUseSourceRect = 0x04;
    static constexpr int kOriginAtPivot = 0x08;
    static constexpr int kMirrorBySwap = 0x10;
    static constexpr int kQuarterTurned = 0x20;

    TMat3 transform;         // row-vector affine transform; the third row is the translation
    TVec2 origin;            // pivot in pixels from the image's top-left corner (flag 0x08)
    TVec4 color{1, 1, 1, 1}; // tint: red, green, blue, alpha
    float alpha = 1.0f;      // opacity
    TRect sourceRect;        // pixels to draw (flag 0x04)
    int flags = 0;
    TBlendMode blendMode = TBlendMode::kBlendNone; // none keeps the current effect's blend mode

    TDrawState() = default;
    // Identity transform scaled by scale (when it is not 1) and translated to position.
    TDrawState(const TVec2& position, float alpha_, float scale, int flags_) : alpha(alpha_), flags(flags_) {
        if (scale != 1.0f) transform.Scale(scale);
        transform[2] = TVec3(position.x, position.y, 1.0f);
    }

    void Copy(const TDrawState& other) { *this = other; }
    void Assign(const TDrawState& other) { *this = other; }

    // This (a child's) state under its parent's: the child's transform applies first, then the
    // parent's; opacities multiply; the mirror bits toggle down the tree while the parent's other
    // flags stay its own; a child without a blend mode takes the parent's. Origin, colour and source
    // rectangle stay the child's: a parent's tint does not reach its children.
    TDrawState Concat(const TDrawState& parent) const {
        TDrawState result = *this;
        result.transform = transform * parent.transform;
        result.alpha = parent.alpha * alpha;
        result.flags = flags ^ (parent.flags & (kMirrorX | kMirrorY));
        if (result.blendMode == TBlendMode::kBlendNone) result.blendMode = parent.blendMode;
        return result;
    }
};

} // namespace TS50
