/*
 * Shows a shared pop-up while the mouse moves over a medal button. PostChildrenInit reads the
 * medal's number and state; each mouse move then finds the pop-up if needed, places it, fills in
 * its texts and has the script set its picture, and OnMouseLeave hides it. Because the pop-up is
 * found by name near the button, several buttons can use the same one, so its contents are written
 * again on every move.
 */
#include "game/menus/KMedalButton.h"

#include "core/script/TWindowScript.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/window/TImage.h"
#include "core/window/TText.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

namespace TS50 {

namespace {

const char* const kPopupName = "popmedal";
const char* const kPictureFolder = "backgrounds/popups/metamap/";

// Without a platform or a table the label itself is shown.
str Translate(const str& label) {
    TPlatform* platform = TPlatform::PeekInstance();
    TStringTable* table = platform ? platform->GetStringTable() : nullptr;
    return table ? table->GetString(label) : label;
}

// Popup parts are looked up once and kept; a window of another kind is not one of them.
template <class T> T* FindPart(TWindow* parent, const char* name) {
    return CheckedCast<T>(parent->FindChildWindow(name, -1));
}

} // namespace

KMedalButton::KMedalButton() = default;

KMedalButton::~KMedalButton() = default;

TWindow* KMedalButton::Create() {
    return new KMedalButton();
}

TClassId KMedalButton::ClassId() {
    return ClassIdOf(&KMedalButton::Create);
}

const char* KMedalButton::GetTypeName() const {
    return "KMedalButton";
}

bool KMedalButton::IsA(TClassId id) const {
    return id == ClassId() || TButton::IsA(id);
}

bool KMedalButton::IsKindOf(TClassId id) const {
    return IsA(id);
}

void KMedalButton::FindPopup() {
    TWindow* parent = GetParent();
    TWindow* grandparent = parent ? parent->GetParent() : nullptr;
    m_popup = grandparent ? FindPart<TImage>(grandparent, kPopupName) : nullptr;
}

void KMedalButton::PostChildrenInit(const TWindowStyle& style) {
    TButton::PostChildrenInit(style);
    // The pop-up may not be found at this point; the mouse handlers search again whenever the
    // reference yields no image.
    FindPopup();
    m_medalNumber = style.GetInt("medalNumber", 0);
    m_achieved = style.GetBool("isAchieved", false);
}

str KMedalButton::PopupPicture(bool achieved) {
    return str(kPictureFolder) + (achieved ? "popmedalactive" : "popmedalinactive");
}

TImage* KMedalButton::GetPopup() const {
    return CheckedCast<TImage>(m_popup.Get());
}

bool KMedalButton::OnMouseMove(const TPoint& point) {
    if (!GetPopup()) FindPopup();
    if (TImage* popup = GetPopup()) {
        // Each text is searched for only while its reference is empty, and a pop-up without one of
        // them still shows the rest.
        if (!m_titleText.Get()) m_titleText = FindPart<TText>(popup, "txtMedalTitle");
        if (!m_descText.Get()) m_descText = FindPart<TText>(popup, "txtMedalDesc");
        // The point is relative to the button, so the button's own position is added: a button at
        // (300, 200) and a point of (10, 5) put the pop-up at (326, 55).
        popup->MoveTo(GetLeft() + point.x + kPopupRight, GetTop() + point.y - kPopupAbove);
        // Medal 3 takes its title from the key "medal3" and its description from "medaldescrip3".
        if (auto* title = CheckedCast<TText>(m_titleText.Get()))
            title->SetText(Translate(str::Printf("medal%d", m_medalNumber)));
        if (auto* description = CheckedCast<TText>(m_descText.Get()))
            description->SetText(Translate(str::Printf("medaldescrip%d", m_medalNumber)));
        popup->SetShown(true);
        // With no script the pop-up still appears, with whatever picture it already has.
        if (TWindowScript* script = TWindowManager::PeekScript())
            script->CallFunction("SetBitmap", kPopupName, PopupPicture(m_achieved));
    }
    return TButton::OnMouseMove(point);
}

bool KMedalButton::OnMouseLeave() {
    if (!GetPopup()) FindPopup();
    if (TImage* popup = GetPopup()) popup->SetShown(false);
    return TButton::OnMouseLeave();
}

} // namespace TS50
