/*
 * Shows a label through a text graphic and lets its links press buttons. Init builds the graphic
 * from the style; before that, or when the box has no size, m_graphic is null, so the methods that
 * use it test it first. A press stores the link under the mouse, and the release acts only if it
 * falls on the same link. Scrolling, hovering and replacing shown text ask the window manager to
 * invalidate the screen.
 */
#include "core/window/TText.h"

#include "core/base/TTraceLog.h"
#include "core/render/TDrawScope.h"
#include "core/render/TRenderer.h"
#include "core/script/LuaBind.h"
#include "core/script/TLuaTable.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "core/window/TModalWindow.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

#include <memory>

namespace TS50 {

namespace {

void InvalidateScreen() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
}

// The window script's label-translation option, read by setting it and putting it back.
bool IsLabelTranslationOn() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!manager) return false;
    const bool on = manager->SetLabelTranslation(true);
    manager->SetLabelTranslation(on);
    return on;
}

} // namespace

str TText::TranslateLabel(const str& label, const TStringTable* table) {
    if (label.IsEmpty()) return label;
    // "#Play" gives "Play" without a look-up, which lets a script show a text that is also a key.
    if (label.CharAt(0) == '#') return label.Substr(1);
    // Only digits and points count as a number: "1.5" stays as it is, but "-5" is looked up.
    if (label.FindFirstNotOf("0123456789.") < 0) return label;
    return table ? table->GetString(label) : label;
}

TText::TText(bool internalPart) {
    if (internalPart) SetConstructionFlags(kInternalPart);
}

TText::~TText() = default;

TWindow* TText::Create() {
    return new TText(false);
}

TClassId TText::ClassId() {
    return ClassIdOf(&TText::Create);
}

const char* TText::GetTypeName() const {
    return "TText";
}

bool TText::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TText::IsKindOf(TClassId id) const {
    return IsA(id);
}

void TText::Init(const TWindowStyle& style) {
    const str name = style.GetString("name", "");
    str label = style.GetString("label", "");

    str face = TTextGraphic::kDefaultFace;
    int size = 16;
    float color[4] = {0, 1, 0, 1};
    // Owned here, so that a script error raised while it is read does not lose it.
    if (const std::unique_ptr<TLuaTable> font{style.GetTable("font")}) {
        face = font->GetStringAt(1, TTextGraphic::kDefaultFace);
        size = LuaBind::Arg<int>::Truncate(font->GetNumberAt(2, 16));
        const float def[4] = {0, 1, 0, 1};
        font->GetFloat4At(3, color, def);
    }
    // A missing size gives 16, but a size given as 0 gives 12.
    if (size == 0) size = 12;

    if (IsLabelTranslationOn()) {
        TPlatform* platform = TPlatform::PeekInstance();
        label = TranslateLabel(label, platform ? platform->GetStringTable() : nullptr);
    }

    const int defaultFlags = style.GetInt("defflags", 0);
    // "flags" replaces "defflags" altogether; the two are not combined.
    const int flags = style.GetInt("flags", defaultFlags);
    const int padding = style.GetInt("padding", 0);
    const float rotation = static_cast<float>(style.GetNumber("rotation", 0));
    int originX = style.GetInt("rotationOriginX", 0);
    int originY = style.GetInt("rotationOriginY", 0);
    const int rotationAlign = style.GetInt("rotationAlign", 0);

    // Has to run before the size test, which reads the box that the base class sets up.
    TWindow::Init(style);

    // One side of 0 is enough to leave the window without a graphic.
    if (GetWidth() == 0 || GetHeight() == 0) {
        TraceLog(str::Format("ERROR: Attempting to create text window of size(0,0): named '%s', label '%s'",
                             name, label));
        return;
    }
    m_graphic = CreateTextGraphic(label, GetWidth(), GetHeight(), flags, face, size,
                                  TVec4(color[0], color[1], color[2], color[3]));
    m_graphic->SetPadding(padding);
    // This call is virtual: in a TTextEdit it stores the label as the edit text and puts the caret
    // at its end.
    SetText(label);

    // The alignment bits and the box settle the rotation origin on each axis, and the graphic
    // takes it negated. Without a rotation the origin settings have no effect.
    if (rotation != 0) {
        int unusedSize = 0;
        ResolveAxis(originX, unusedSize, GetWidth(), rotationAlign & kHAlignCenter,
                    rotationAlign & kHAlignRight, true);
        unusedSize = 0;
        ResolveAxis(originY, unusedSize, GetHeight(), rotationAlign & kVAlignCenter,
                    rotationAlign & kVAlignBottom, true);
        m_graphic->SetRotation(rotation, -originX, -originY);
    }
}

void TText::SetText(const str& text) {
    if (!m_graphic || TTextGraphic::SameText(text, m_graphic->GetText())) return;
    // Only a text that was not empty is invalidated here; the first text put into an empty label
    // is not.
    if (!m_graphic->GetText().IsEmpty()) InvalidateScreen();
    m_graphic->SetText(text);
}

str TText::GetText() const {
    return m_graphic ? m_graphic->GetText() : str();
}

void TText::SetRotation(float degrees, int originX, int originY) {
    if (m_graphic) m_graphic->SetRotation(degrees, originX, originY);
}

void TText::Draw() {
    if (!m_graphic) return;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    m_graphic->Draw(TVec2(0, 0), static_cast<float>(GetHeight()), m_scale, m_alpha, nullptr);
}

void TText::SetScroll(float fraction, float) {
    if (!m_graphic) return;
    const int lastPage = m_graphic->GetLastPageStart(m_scale);
    const float value = (lastPage + m_scrollRounding) * fraction;
    if (value == static_cast<float>(m_graphic->GetLineCount())) return;
    m_graphic->SetFirstVisibleLine(value);
    InvalidateScreen();
}

bool TText::OnMouseDown(const TPoint& point) {
    if (!m_graphic) return false;
    // Away from a link this is empty, so the press is reported as not handled and the release does
    // nothing.
    m_pressedLink = m_graphic->GetLinkAt(static_cast<float>(point.x), static_cast<float>(point.y));
    return !m_pressedLink.IsEmpty();
}

bool TText::OnMouseUp(const TPoint& point) {
    if (m_pressedLink.IsEmpty()) return false;
    const str link = m_pressedLink;
    // Cleared before the click, so one press gives at most one click; the rest of the method uses
    // the local copy.
    m_pressedLink = str();
    if (m_graphic &&
        TTextGraphic::SameText(m_graphic->GetLinkAt(static_cast<float>(point.x), static_cast<float>(point.y)),
                               link)) {
        TModalWindow* modal = GetModalWindow();
        // A text outside a modal window and a link naming no window both end in the same log
        // entry.
        TWindow* target = modal ? modal->FindChildWindow(link, -1) : nullptr;
        if (!target) {
            TraceLog(str::Format("ERROR: Command window %s not found", link));
        } else if (!TModalWindow::IsButton(target) || !TModalWindow::GetButtonOps().click) {
            TraceLog(str::Format("ERROR: Command window %s not a derived class of TButton", link));
        } else {
            TModalWindow::GetButtonOps().click(target);
        }
    }
    // The release belongs to the press on the link, so it counts as handled even when nothing was
    // clicked.
    return true;
}

bool TText::OnMouseMove(const TPoint& point) {
    if (!m_graphic) return false;
    const bool changed = m_graphic->SetHoverLink(static_cast<float>(point.x), static_cast<float>(point.y));
    InvalidateScreen();
    // Tracking stays on while a link is hovered, so that leaving the window clears its colour.
    TrackMouse(changed || !m_graphic->GetHoverLink().IsEmpty());
    return changed;
}

bool TText::OnMouseLeave() {
    if (m_graphic) m_graphic->ClearHoverLink();
    InvalidateScreen();
    TrackMouse(false);
    return true;
}

} // namespace TS50
