/*
 * Builds a floating score from up to four text sprites and animates it. The constructor decides
 * from the points, the chained flag and the scoring kind which texts exist, and hangs them as a
 * tree: the number under a container, the others under the number. Moving the container therefore
 * moves them all, while growth needs a tween for each growing text. Animate attaches the container
 * to the pop-up. GetGrownExtent and KeepInside compare world positions, so they belong after it.
 */
#include "game/ui/KPopUpScore.h"

#include "core/base/TRect.h"
#include "core/window/TTextGraphic.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/Tweens.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/TextCreation.h"

#include <cmath>

namespace TS50 {

namespace {

const TVec4 kWhite(1.0f, 1.0f, 1.0f, 1.0f);
const TVec4 kPink(1.0f, 0.698f, 0.757f, 1.0f);
const TVec4 kOutline(0.227f, 0.110f, 0.031f, 1.0f);
constexpr int kBoxWidth = 200;
constexpr int kBoxHeight = 60;
constexpr int kOutlineWidth = 2;
constexpr int kPlusOutlineWidth = 3;
constexpr int kPlusSize = 32;
constexpr int kLossSizeDrop = 6;
constexpr int kChainSize = 14;
constexpr int kUpgradeChainSize = 17;
constexpr int kLossChainSize = 12;
constexpr int kLeftTop = 0;
constexpr int kCentred = 1;

// The growth of the number: 0.006 a step up to a value past 1.3, then one step back.
constexpr float kGrowStep = 0.006f;
constexpr float kGrowUpper = 1.3f;
constexpr float kGrowLower = 0.8f;
// The largest size the growth reaches: 1.006 to the 51st.
constexpr float kGrownScale = 1.36f;

std::shared_ptr<KGameTextSprite> Text(const str& text, int size, int flags, int outline,
                                      const TVec4& colour) {
    return CreateTextSpriteFull(text, KPopUpScore::kFont, size, flags, true, outline, 0, 0, kBoxWidth,
                                kBoxHeight, colour, kOutline);
}

// GetTextBounds turns the box it is given into the bounds of the laid-out words. Their right edge
// equals the width only when the words start at the left of the box, as the kLeftTop chain text
// does.
float LaidOutWidth(const KGameTextSprite& text) {
    const TTextGraphic* graphic = text.GetGraphic();
    if (!graphic) return 0.0f;
    TRect bounds(0, 0, kBoxWidth, kBoxHeight);
    graphic->GetTextBounds(bounds, 1.0f);
    return static_cast<float>(bounds.right);
}

} // namespace

KPopUpScore::KPopUpScore(int actionKind, int points, const str& suffix, const str& chainText, int textSize,
                         int32_t lifetime, bool chained, const TVec4& colour)
    : KPopUp(lifetime), m_container(std::make_shared<KGameSprite>()) {
    // A loss brings its own minus sign: points -50 with textSize 30 give "-50" at size 24.
    str number = str::Printf("%d", points);
    if (!suffix.IsEmpty()) number += str(" ") + suffix;
    m_number =
        Text(number, points > 0 ? textSize : textSize - kLossSizeDrop, kLeftTop, kOutlineWidth, colour);
    m_container->AddChild(m_number, 0);

    if (points > 0) {
        m_plus = Text("+", kPlusSize, kLeftTop, kPlusOutlineWidth, colour);
        m_number->AddChild(m_plus, 0);
        m_plus->ApplyDrawSpec("+_score_text");
    }
    // The chain text and the multiplier sign stay null from here on, and GetGrownExtent skips
    // them.
    if (chainText.IsEmpty()) return;

    int size = kChainSize;
    const char* key = "chain_score_text";
    // The chained flag is tested before the sign of the points, so a chained loss still gets white
    // text and the multiplier sign.
    if (chained) {
        if (actionKind == kScoreBagOfJewels) key = "chain_score_bagjewels_text";
        if (actionKind == kScoreCabinetUpgrade) {
            key = "chain_score_upgrade_cabinet_text";
            size = kUpgradeChainSize;
        }
        m_chain = Text(chainText, size, kLeftTop, kOutlineWidth, kWhite);
    } else if (points > 0) {
        key = "chain_score_nochain_text";
        m_chain = Text(chainText, size, kCentred, kOutlineWidth, kWhite);
    } else {
        key = "chain_score_nochain_cust_lost_text";
        size = kLossChainSize;
        m_chain = Text(chainText, size, kCentred, kOutlineWidth, kPink);
    }
    // This must come before the multiplier sign is placed, which reads the chain text's position.
    m_chain->ApplyDrawSpec(key);
    m_number->AddChild(m_chain, 0);
    if (!chained) return;

    // The multiplier sign follows the chain text, however long it is.
    const float width = LaidOutWidth(*m_chain);
    m_times = Text("x", size, kLeftTop, kOutlineWidth, kWhite);
    m_number->AddChild(m_times, 0);
    const KDataDrawSpecification::sSpecification place =
        KDataDrawSpecification::GetInstance()->GetSpecification(
            actionKind == kScoreCabinetUpgrade ? "x_score_upgrade_cabinet_text" : "x_score_text");
    // With the chain text at x 10, 30 wide, and a specification x of 4, the sign lands at x 44.
    m_times->SetPosition(m_chain->GetPosition() + TVec2(static_cast<float>(place.positionX) + width,
                                                        static_cast<float>(place.positionY)));
}

KPopUpScore::~KPopUpScore() = default;

void KPopUpScore::Animate() {
    TweenMove(m_container, *this, TVec2(0, -1), kRiseSpeed);
    TweenScale(m_number, *this, kGrowStep, kGrowUpper, kGrowLower, 1, 1.0f);
    // A text draws at its own scale, whatever its parent's: the "+" grows with the digits, so that
    // it stays before them rather than over them.
    if (m_plus) TweenScale(m_plus, *this, kGrowStep, kGrowUpper, kGrowLower, 1, 1.0f);
    AddChild(m_container, 0);
}

TRect KPopUpScore::GetGrownExtent() const {
    // A text's box is centred on it, its words laid out from the box's top left; the growing ones
    // grow about the box's middle. The outline reaches past the words on every side.
    const TVec2 origin = GetWorldPosition() + m_container->GetPosition();
    TRect extent;
    bool any = false;
    for (const std::shared_ptr<KGameTextSprite>& text : {m_number, m_plus, m_chain, m_times}) {
        const TTextGraphic* graphic = text ? text->GetGraphic() : nullptr;
        if (!graphic) continue;
        const float scale = text == m_number || text == m_plus ? kGrownScale : 1.0f;
        TRect words(0, 0, kBoxWidth, kBoxHeight);
        graphic->GetTextBounds(words, 1.0f);
        const TVec2 middle = text->GetWorldPosition() - origin;
        // Each edge is measured from the box's middle, scaled, and put back around the text's
        // position. Vertically, words from 0 to 40 in the number's box of 60 give (0 - 30) * 1.36
        // = -40.8 and (40 - 30) * 1.36 = 13.6 around that position.
        const float left = middle.x + (static_cast<float>(words.left) - kBoxWidth / 2) * scale;
        const float right = middle.x + (static_cast<float>(words.right) - kBoxWidth / 2) * scale;
        const float top = middle.y + (static_cast<float>(words.top) - kBoxHeight / 2) * scale;
        const float bottom = middle.y + (static_cast<float>(words.bottom) - kBoxHeight / 2) * scale;
        // Rounding goes outward, so -40.8 and 13.6 become -41 and 14, then -44 and 17 with the
        // outline. The wider outline of the "+" serves as the margin for all the texts.
        const TRect drawn(static_cast<int32_t>(std::floor(left)) - kPlusOutlineWidth,
                          static_cast<int32_t>(std::floor(top)) - kPlusOutlineWidth,
                          static_cast<int32_t>(std::ceil(right)) + kPlusOutlineWidth,
                          static_cast<int32_t>(std::ceil(bottom)) + kPlusOutlineWidth);
        // The first box is taken as it is, so the default rectangle never enters the union. It is
        // returned only when no text has a graphic.
        extent = any ? TRect::Union(extent, drawn) : drawn;
        any = true;
    }
    return extent;
}

void KPopUpScore::KeepInside(const TRect& area) {
    const TRect extent = GetGrownExtent();
    const TVec2 at = GetWorldPosition() + m_container->GetPosition();
    float dx = 0, dy = 0;
    // A score at x 50 whose extent starts at -80 would reach -30; with the area's left at 0 it
    // moves 30 to the right. The left side is tested first, so it wins when the score is wider
    // than the area.
    if (at.x + static_cast<float>(extent.left) < static_cast<float>(area.left))
        dx = static_cast<float>(area.left) - (at.x + static_cast<float>(extent.left));
    else if (at.x + static_cast<float>(extent.right) > static_cast<float>(area.right))
        dx = static_cast<float>(area.right) - (at.x + static_cast<float>(extent.right));
    // The bottom is corrected first, and the top is then tested with that shift included. When
    // both cannot fit, the top wins, and its shift replaces the first one instead of adding to it.
    if (at.y + static_cast<float>(extent.bottom) > static_cast<float>(area.bottom))
        dy = static_cast<float>(area.bottom) - (at.y + static_cast<float>(extent.bottom));
    if (at.y + dy + static_cast<float>(extent.top) < static_cast<float>(area.top))
        dy = static_cast<float>(area.top) - (at.y + static_cast<float>(extent.top));
    SetPosition(GetPosition() + TVec2(dx, dy));
}

} // namespace TS50
