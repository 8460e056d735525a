#pragma once

#include "core/base/TRect.h"
#include "core/base/TVec4.h"
#include "core/base/str.h"
#include "game/ui/KPopUp.h"

#include <memory>

namespace TS50 {

class KGameSprite;
class KGameTextSprite;

// The score that rises from the spot where the player earned it: the points (with an optional
// word after them) in a large outlined number, a "+" before positive points, and a chain text
// under it: the multiplier of a chained scoring followed by an "x", or a centred word. Animate
// sets it rising 1.6 pixels a step while the number, with its "+", grows to about 1.34 times its
// size over 51 steps. The score stays fully opaque until its lifetime ends.
class KPopUpScore : public KPopUp {
public:
    static constexpr const char* kFont = "fonts/fontdesignosauritalic.mvec";
    // Pixels per millisecond.
    static constexpr float kRiseSpeed = 0.1f;

    // actionKind: the scored eScoreKind (the bag's jewels and a cabinet upgrade have chain texts
    // of their own). Points of 0 or less are drawn 6 sizes smaller, without "+".
    KPopUpScore(int actionKind, int points, const str& suffix, const str& chainText, int textSize,
                int32_t lifetime, bool chained, const TVec4& colour);
    ~KPopUpScore() override;

    // Starts the rise and the growth, and attaches the texts.
    void Animate();
    // Keeps the drawn score inside the area (the screen): moves the pop-up in as far as its texts,
    // grown to their full size, would reach past a side where it starts. It rises as ever, out
    // at the top in the end.
    void KeepInside(const TRect& area);
    // Where the texts are drawn, relative to the pop-up's position, once the number has grown.
    TRect GetGrownExtent() const;

    const std::shared_ptr<KGameSprite>& GetContainer() const { return m_container; }
    const std::shared_ptr<KGameTextSprite>& GetNumber() const { return m_number; }
    // Empty when not made.
    const std::shared_ptr<KGameTextSprite>& GetPlus() const { return m_plus; }
    const std::shared_ptr<KGameTextSprite>& GetChain() const { return m_chain; }
    const std::shared_ptr<KGameTextSprite>& GetTimes() const { return m_times; }

private:
    std::shared_ptr<KGameSprite> m_container;
    std::shared_ptr<KGameTextSprite> m_number;
    std::shared_ptr<KGameTextSprite> m_plus;
    std::shared_ptr<KGameTextSprite> m_chain;
    std::shared_ptr<KGameTextSprite> m_times;
};

} // namespace TS50
