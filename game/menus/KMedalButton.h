#pragma once

#include "core/window/TButton.h"
#include "core/window/TWindowRef.h"

namespace TS50 {

class TImage;
class TText;

// A medal of the venue map ("MedalButton"): while the mouse is over it, the pop-up image window
// "popmedal" beside it follows the mouse and shows the medal's title and description and a picture
// that says whether the medal was achieved. Style keys: "medalNumber", "isAchieved".
class KMedalButton : public TButton {
public:
    static constexpr int kPopupRight = 16;
    static constexpr int kPopupAbove = 150;

    KMedalButton();
    ~KMedalButton() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void PostChildrenInit(const TWindowStyle& style) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // The pop-up's picture for an achieved or a missing medal, which the scripts' SetBitmap shows.
    static str PopupPicture(bool achieved);

    TImage* GetPopup() const;
    int GetMedalNumber() const { return m_medalNumber; }
    bool IsAchieved() const { return m_achieved; }

private:
    // "popmedal" below the button's parent's parent, when it is an image window.
    void FindPopup();

    // Held so that a pop-up the description removed is looked up again, not used.
    TWindowRef m_popup;
    TWindowRef m_titleText;
    TWindowRef m_descText;
    int m_medalNumber = 0;
    bool m_achieved = false;
};

} // namespace TS50
