#pragma once

#include "game/ui/KButton.h"

#include <memory>

namespace TS50 {

class KGameSprite;
class KTownItemList;

// One button of the town's item list: kind "A" is one of the venue's nine items (column F, named F),
// kind "B" one of the three jewels that can be set into it (number J = 4F + k + 1 for k = 1 to 3,
// named J), shown above its item only while the player hovers the item. Items are anchored at their
// top-left corner and show their picture from the venue's item sheet in a gold frame with the star
// price; jewels show theirs on a cushion. The button's input flag is the affordable flag: an item
// the player cannot pay for shows its grey picture. What the mouse does is the item list's to decide.
class KJewelButton : public KButton {
public:
    static constexpr const char* kHighlightName = "btnhighlight";

    KJewelButton(const str& kind, int price, bool affordable, bool sold, const TVec2& position,
                 std::weak_ptr<KTownItemList> list);
    ~KJewelButton() override;

    // Builds the look: row 0 for an item, 1 to 3 for its jewels; column is the item's F.
    void Setup(int row, int column, int venue);
    // The ribbon of a sold item (once).
    void ShowSold();
    // The grey picture and frame of an item the player cannot pay for.
    void ShowUnaffordable(int venue);

    bool IsItem() const { return m_kind == "A"; }
    const str& GetKind() const { return m_kind; }
    // The item's column F for both kinds.
    int GetColumn() const { return m_column; }
    // F for an item, J for a jewel.
    int GetNumber() const;
    int GetPrice() const { return m_price; }
    bool IsSold() const { return m_sold; }
    void SetSold(bool sold) { m_sold = sold; }
    bool IsAffordable() const { return m_affordable; }
    void SetAffordable(bool affordable);
    const std::shared_ptr<KGameSprite>& GetPicture() const { return m_picture; }
    const std::shared_ptr<KGameSprite>& GetHighlight() const { return m_highlight; }
    const std::shared_ptr<KGameSprite>& GetForeground() const { return m_foreground; }

    bool OnMouseDown(int x, int y) override;
    bool OnMouseUp(int x, int y) override;
    bool OnMouseMove(int x, int y) override;

    // The plain button's handling, for the item list.
    bool ButtonMouseUp(int x, int y) { return KButton::OnMouseUp(x, y); }
    bool ButtonMouseMove(int x, int y) { return KButton::OnMouseMove(x, y); }

    // The venue's item sheet, in colour or grey.
    static str ItemSheet(int venue, bool grey);

private:
    str m_kind;
    int m_price;
    int m_column = 0;
    int m_row = 0;
    bool m_affordable;
    bool m_sold;
    std::weak_ptr<KTownItemList> m_list;
    std::shared_ptr<KGameSprite> m_picture;
    std::shared_ptr<KGameSprite> m_highlight;
    std::shared_ptr<KGameSprite> m_foreground;
    std::shared_ptr<KGameSprite> m_soldMarker;
};

// Anchors a picture at its top-left corner, as a draw specification with a registration point of
// (0, 0) would.
void AnchorTopLeft(const std::shared_ptr<KGameSprite>& sprite);

} // namespace TS50
