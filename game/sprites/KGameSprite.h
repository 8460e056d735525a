#pragma once

#include "core/base/TVec2.h"
#include "game/framework/KEntityDisplay.h"

#include <memory>

namespace TS50 {

class TSprite;
struct TDrawState;

// The game's picture entity: it owns one engine sprite and draws it at the entity's world
// position, blended between the last two fixed steps, with the entity's own opacity (times its
// parent's when the parent is a game sprite). The engine sprite's draw state is the working
// state that game code, draw specifications and tweens write into; drawing rewrites its
// translation and opacity.
class KGameSprite : public KEntityDisplay {
public:
    // A blank sprite entity whose engine sprite has no texture.
    KGameSprite();
    KGameSprite(const str& name, int32_t layer, bool visible, const TVec2& position,
                std::weak_ptr<KEntityDisplay> parent);
    ~KGameSprite() override;

    void SavePrevPosition() override;
    void DrawSelf(float interpolation) override;
    // A sprite without a name takes no specification (and is not marked as having one).
    void ApplyOwnDrawSpec() override;
    // The whole specification: registration point, rotation, scale, shear, position or mirror,
    // opacity and tint.
    void ApplyDrawSpec(const str& id) override;
    // Tests the point (screen pixels) against the engine sprite where it was last drawn: its
    // rectangle for a negative threshold, else the alpha of the pixel drawn there.
    bool HitTest(int x, int y, int alphaThreshold) override;
    float GetAlpha() const override { return m_alpha; }
    void SetAlpha(float alpha) override { m_alpha = alpha; }
    void ScaleDrawTransform(float factor) override;

    const std::shared_ptr<TSprite>& GetSprite() const { return m_sprite; }
    // Empty leaves the entity without a picture.
    void SetSprite(std::shared_ptr<TSprite> sprite) { m_sprite = std::move(sprite); }
    TDrawState& GetDrawState();
    // Toggles the draw state's horizontal mirror bit when the flag changes.
    void SetFlipped(bool flipped);
    bool IsFlipped() const { return m_flipped; }
    const TVec2& GetPrevWorldPosition() const { return m_prevWorldPosition; }

protected:
    // Where the entity is drawn at that point between the last step and the next.
    TVec2 InterpolatedPosition(float interpolation) const;

private:
    bool m_flipped = false;
    float m_alpha = 1.0f;
    std::shared_ptr<TSprite> m_sprite;
    TVec2 m_prevWorldPosition;
};

} // namespace TS50
