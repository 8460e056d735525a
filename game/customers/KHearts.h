#pragma once

#include "game/framework/KEntityUpdate.h"

#include <functional>
#include <memory>
#include <vector>

namespace TS50 {

class KGameSprite;

// A customer's patience meter: 0 to 10 half hearts drawn as five heart icons in a column rising
// from the holder's origin, 10 px apart. While not frozen it loses half a heart each time its
// countdown has fallen below 0 and starts the countdown again from the period; reaching 0 calls
// its owner back. The owner sets the period and the countdown before the first update, and
// attaches the holder to the meter so that the icons are drawn.
class KHearts : public KEntityUpdate {
public:
    static constexpr int kMaxValue = 10;
    static constexpr int kIcons = 5;
    static constexpr float kIconSpacing = 10.0f;

    KHearts();
    ~KHearts() override;

    // Values above 10 are drawn and kept as 10; 0 runs the empty callback (every time it is set).
    void SetValue(int value);
    void SetEmptyCallback(std::function<void()> callback) { m_onEmpty = std::move(callback); }

    void OnUpdate(int32_t milliseconds) override;

    int GetValue() const { return m_value; }
    const std::shared_ptr<KGameSprite>& GetHolder() const { return m_holder; }
    const std::vector<std::shared_ptr<KGameSprite>>& GetIcons() const { return m_icons; }
    // The look templates: empty, full and half heart.
    const std::shared_ptr<KGameSprite>& GetEmptyHeart() const { return m_emptyHeart; }
    const std::shared_ptr<KGameSprite>& GetFullHeart() const { return m_fullHeart; }
    const std::shared_ptr<KGameSprite>& GetHalfHeart() const { return m_halfHeart; }

    // Milliseconds per half heart, and left until the next one goes.
    int m_period = 0;
    int m_countdown = 0;
    bool m_frozen = false;

private:
    static void TakeLook(const std::shared_ptr<KGameSprite>& icon, const std::shared_ptr<KGameSprite>& look);

    std::shared_ptr<KGameSprite> m_holder;
    std::shared_ptr<KGameSprite> m_emptyHeart;
    std::shared_ptr<KGameSprite> m_fullHeart;
    std::shared_ptr<KGameSprite> m_halfHeart;
    std::function<void()> m_onEmpty;
    std::vector<std::shared_ptr<KGameSprite>> m_icons;
    int m_value = kMaxValue;
};

} // namespace TS50
