#pragma once

#include "core/window/TWindow.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TImage;
class TTexture;

// A rail drawn from three pictures and a thumb that can be dragged along it, giving a value from
// 0 to 1. Horizontal or vertical; tells its parent of value changes (kSliderValChanged), of the
// end of a drag (kSliderMouseUp) and of clicks on the rail before or after the thumb
// (kSliderPageUp, kSliderPageDown). Created from scripts as "Slider".
class TSlider : public TWindow {
public:
    TSlider();
    ~TSlider() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // Clamps to 0..1 and moves the thumb; unless silent, the parent is told.
    void SetValue(float value, bool silent);
    float GetValue() const { return m_value; }
    // The rail pictures are made for a vertical rail: top, stretched middle, bottom.
    void SetRail(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                 const std::shared_ptr<TTexture>& bottom);
    void SetThumbPictures(const std::shared_ptr<TTexture>& picture, const std::shared_ptr<TTexture>& hover);
    void PlaceThumb();
    // Sizes the slider across its axis to fit the rail pictures and the thumb.
    void UpdateThickness();

    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool IsHorizontal() const { return m_horizontal; }
    void SetScale(float scale) { m_scale = scale; }
    void SetCrossOffset(int offset) { m_crossOffset = offset; }
    TImage* GetThumb() const { return m_thumb; }
    bool IsDragging() const { return m_dragging != 0; }

private:
    void ShowThumbPicture(bool hover);
    void SendToParent(int kind);
    void DrawRailPiece(const std::shared_ptr<TTexture>& picture, int start, int length);

    int32_t m_dragging = 0;
    int32_t m_initialised = 0;
    TImage* m_thumb = nullptr;
    std::shared_ptr<TTexture> m_thumbPicture;
    std::shared_ptr<TTexture> m_thumbHoverPicture;
    std::shared_ptr<TTexture> m_rail[3];
    float m_value = 0.0f;
    float m_scale = 1.0f;
    float m_railAlpha = 1.0f;
    int32_t m_crossOffset = 0;
    int32_t m_thickness = 0;
    TPoint m_grab{0, 0};
    bool m_horizontal = false;
};

} // namespace TS50
