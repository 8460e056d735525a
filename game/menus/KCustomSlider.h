#pragma once

#include "core/base/TRect.h"
#include "core/window/TWindow.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TImage;
class TTexture;

// The menus' slider ("CustomSlider"): a rail drawn twice, back pieces and then front pieces over
// them, each as a top, a stretched middle and a bottom picture, with a slider image that is dragged
// along it. Its value runs from 0 (left or top) to 1. It tells its parent of value changes (message
// 9), the end of a drag (10) and clicks on the rail before (11) or after (12) the slider image, with
// its own name as the command. The rail pictures are made upright, for a vertical slider; a
// horizontal one draws them turned.
class KCustomSlider : public TWindow {
public:
    // The rail pieces, front then back, as SetRailImages takes them.
    enum TPiece { kFrontTop, kFrontMid, kFrontBot, kBackTop, kBackMid, kBackBot, kPieces };

    KCustomSlider();
    ~KCustomSlider() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    // Reads the description once; later calls only run the base.
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;

    // Clamps to 0..1 and places the slider image; unless silent, the parent hears message 9.
    void SetValue(float value, bool silent);
    float GetValue() const { return m_value; }
    void SetRailImages(const std::shared_ptr<TTexture> (&pieces)[kPieces]);
    void SetSliderImages(const std::shared_ptr<TTexture>& normal, const std::shared_ptr<TTexture>& rollover);
    // The size across the rail: the widest front piece (scaled) or the offset slider image.
    void UpdateSize();
    void UpdateSliderPosition();

    void SetHorizontal(bool horizontal) { m_horizontal = horizontal; }
    bool IsHorizontal() const { return m_horizontal; }
    void SetScale(float scale) { m_scale = scale; }
    void SetCrossOffset(int offset) { m_crossOffset = offset; }
    int GetThickness() const { return m_thickness; }
    TImage* GetSliderImage() const { return m_sliderImage; }
    bool IsDragging() const { return m_dragging != 0; }

private:
    void ShowSliderImage(bool rollover);
    void Post(int kind);
    // One piece's quad: size across (`across`) and along (`along`) the rail, at `offset` along it.
    void DrawPiece(const std::shared_ptr<TTexture>& texture, int across, int along, int offset);

    int32_t m_dragging = 0;
    bool m_initialised = false;
    TImage* m_sliderImage;
    std::shared_ptr<TTexture> m_sliderNormal;
    std::shared_ptr<TTexture> m_sliderRollover;
    std::shared_ptr<TTexture> m_rail[kPieces];
    float m_value = 0.0f;
    float m_scale = 1.0f;
    int32_t m_crossOffset = 0;
    int32_t m_thickness = 0;
    TPoint m_grabPoint{0, 0};
    bool m_horizontal = false;
};

} // namespace TS50
