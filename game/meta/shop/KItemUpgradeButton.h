#pragma once

#include "core/base/str.h"
#include "game/ui/KButton.h"

#include <memory>

namespace TS50 {

class KGameSprite;
class KGameTextSprite;
class KItemUpgrade;

// The icon of one upgrade item in the upgrade shop: a button showing the item's picture with its
// price below it and small tags over it (on sale, new, locked). The shop links it to the item's
// record, then builds it (Init), and switches it between its own look (Enable) and the greyed look
// with the lock (Disable) as the budget changes. While the shop shows one of its messages, the
// icon ignores the mouse. Every state picture is drawn from its top-left corner.
class KItemUpgradeButton : public KButton {
public:
    static constexpr const char* kIconFolder = "buttons/upgrades/iconitems/";
    static constexpr const char* kPriceFont = "fonts/fontdesignosauritalic.mvec";

    KItemUpgradeButton(const str& up, const str& over, const str& down, const str& released,
                       const str& disabled, const TVec2& position);
    // Clears the shop's message flag.
    ~KItemUpgradeButton() override;

    void SetItem(std::weak_ptr<KItemUpgrade> item) { m_item = std::move(item); }
    std::shared_ptr<KItemUpgrade> GetItem() const { return m_item.lock(); }

    // The icon's pictures, the price label and tags from the item; a locked item (or none) gets the
    // lock alone and takes no presses.
    virtual void Init();
    // Another text in place of the price; nothing without a price label.
    void SetPriceText(const str& text);
    // Every state shows the greyed picture with the lock; no price or tags; presses are ignored.
    void Disable();
    // The item's own pictures, price and tags again, without the lock.
    void Enable();
    // Each makes its picture on first use and adds it over the icon on every call.
    void ShowSaleTag();
    void ShowLock();
    void ShowNewTag();
    // Every state picture drawn from its top-left corner.
    void ResetStateImageOrigins();
    // One picture for every state; every other child goes.
    void SetAllStateImages(const std::shared_ptr<KGameSprite>& image);

    bool OnMouseDown(int x, int y) override;
    bool OnMouseUp(int x, int y) override;
    // Unlike a plain button's, a disabled icon still shows the pointer over it.
    bool OnMouseMove(int x, int y) override;

    const std::shared_ptr<KGameTextSprite>& GetPriceLabel() const { return m_priceLabel; }
    const std::shared_ptr<KGameSprite>& GetLock() const { return m_lock; }
    const std::shared_ptr<KGameSprite>& GetNewTag() const { return m_newTag; }
    const std::shared_ptr<KGameSprite>& GetSaleTag() const { return m_saleTag; }

private:
    // Makes the overlay once and adds it over the icon.
    void ShowOverlay(std::shared_ptr<KGameSprite>& overlay, const char* image, const char* placement);

    std::weak_ptr<KItemUpgrade> m_item;
    std::shared_ptr<KGameTextSprite> m_priceLabel;
    std::shared_ptr<KGameSprite> m_lock;
    std::shared_ptr<KGameSprite> m_newTag;
    std::shared_ptr<KGameSprite> m_saleTag;
    // The up, rollover, down and released pictures' names (an empty one stands for the up picture).
    str m_names[4];
};

} // namespace TS50
