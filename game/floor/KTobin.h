#pragma once

#include "game/floor/KMapObject.h"

#include <memory>

namespace TS50 {

class KFxSprite;
class KGameAnimatedSprite;
class KGameSprite;

// The assistant character: he stands at his venue's place and takes the bags the player brings
// him (each scored, with a sound and a short effect), holds the keys while a thief attacks (his
// balloon shows on the floor), and in the palace hall, where he is the king, hands out the safe's
// deliveries while a cabinet has an empty stand. Tables add a bag request to his wanted items for every bag
// they place; he never removes one.
class KTobin : public KMapObject {
public:
    static constexpr int kBalloonLayer = 99999;
    static constexpr int kBagEffectTime = 3000;

    KTobin(const TVec2& position, std::weak_ptr<KFloorStage> stage);
    ~KTobin() override;

    // His animation, highlight and picture, the footprint from the animation's frame, and the
    // thief balloon on the floor.
    virtual void CreateGraphics();
    virtual void SetHighlightVisible(bool on);
    bool IsHighlightVisible() const;
    // Whether a cabinet on the floor has an empty stand.
    bool HasCabinetWithEmptyStand() const;
    void SetDisasterBalloonVisible(bool on);
    bool IsDisasterBalloonVisible() const;

    // His hit box: x1 and y1 from his position, x2 and y2 on the floor.
    bool HitTest(int x, int y) override;
    bool OnMouseMove(int x, int y) override;
    // Every call, also the floor's look at what is wanted: "clean" when the player has at most one
    // hand free (never in the palace hall), the highlight goes, and the tutorial's "click_bag" step
    // ends.
    std::vector<std::shared_ptr<KRequest>> GetWantedItems() override;
    // Takes every bag: scored (the pop-up for the last of the visit), a sound and an effect.
    bool GiveItem(const std::shared_ptr<KRequest>& request, bool last) override;
    // The keys while his balloon shows; in the palace hall a delivery while a cabinet has an empty
    // stand.
    std::shared_ptr<KCarryingItem> TakeItem() override;

    const std::shared_ptr<KGameAnimatedSprite>& GetAnimation() const { return m_animation; }
    const std::shared_ptr<KGameSprite>& GetDisasterBalloon() const { return m_balloon; }
    const std::shared_ptr<KFxSprite>& GetBagEffect() const { return m_bagEffect; }
    bool IsKing() const { return m_king; }

private:
    int Venue() const;

    std::shared_ptr<KGameAnimatedSprite> m_animation;
    std::shared_ptr<KGameSprite> m_highlight;
    std::shared_ptr<KFxSprite> m_bagEffect;
    bool m_king = false;
    std::shared_ptr<KGameSprite> m_balloon;
    std::shared_ptr<KGameSprite> m_balloonHighlight;
    int m_hitX1 = 0;
    int m_hitY1 = 0;
    int m_hitX2 = 0;
    int m_hitY2 = 0;
};

} // namespace TS50
