#pragma once

#include "core/base/str.h"
#include "core/window/TWindow.h"

#include <memory>

namespace TS50 {

class TStringTable;
class TTextGraphic;

// The label window: rich text in a vector font, drawn in the window's box, scrolled by lines.
// A click on a link presses the button named by the link's id in the same modal window.
// Created from scripts as "Text".
class TText : public TWindow {
public:
    // `internalPart` marks a text that is part of another widget.
    explicit TText(bool internalPart = false);
    ~TText() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    // Scrolls so that the fraction 0..1 of the scrollable lines lies above the box.
    void SetScroll(float fraction, float unused) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    virtual void SetText(const str& text);
    virtual str GetText() const;

    void SetRotation(float degrees, int originX, int originY);
    // A label as shown with translation on: "#" and the text shows the text, numbers show
    // themselves, anything else is looked up in the table.
    static str TranslateLabel(const str& label, const TStringTable* table);
    // Null until Init made it (never for a window of no size).
    TTextGraphic* GetGraphic() const { return m_graphic.get(); }

private:
    std::unique_ptr<TTextGraphic> m_graphic;
    float m_scale = 1.0f;
    float m_alpha = 1.0f;
    float m_scrollRounding = 0.5f;
    str m_pressedLink;
};

} // namespace TS50
