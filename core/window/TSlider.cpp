/*
 * Turns mouse positions into a value from 0 to 1 and keeps a child image, the thumb, at the
 * matching place along a rail. Value changes go through SetValue, which clamps, moves the thumb
 * and, unless silent, sends the parent a message. The mouse methods share m_dragging and m_grab: a
 * press on the thumb sets both, moves read them and the release clears them. Rail, scale, cross
 * offset and thumb together fix the size across the axis, so a new rail or thumb picture leads to
 * UpdateThickness.
 */
#include "core/window/TSlider.h"

#include "core/render/QuadVertices.h"
#include "core/render/T2dEffect.h"
#include "core/render/TDrawScope.h"
#include "core/render/TGfxTypes.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/render/TVertexSet.h"
#include "core/window/TImage.h"
#include "core/window/TMessage.h"
#include "core/window/TSliderTrack.h"
#include "core/window/TWindowStyle.h"

#include <algorithm>
#include <cstdlib>

namespace TS50 {

namespace {

// The right and bottom edges are outside: a rectangle from 0 to 10 holds 0 and 9 but not 10, and
// one of no size holds nothing.
bool Inside(const TRect& rect, const TPoint& point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// An empty name gives null, which the slider takes as no picture: it counts as width 0 and is not
// drawn.
std::shared_ptr<TTexture> PictureNamed(const str& name) {
    return name.IsEmpty() ? nullptr : TTexture::Get(name);
}

} // namespace

TSlider::TSlider() : m_thumb(new TImage(true)) {}

TSlider::~TSlider() {
    // A thumb that is a child goes with the children; one never added is ours alone.
    if (m_thumb && !m_thumb->GetParent()) delete m_thumb;
}

TWindow* TSlider::Create() {
    return new TSlider();
}

TClassId TSlider::ClassId() {
    return ClassIdOf(&TSlider::Create);
}

const char* TSlider::GetTypeName() const {
    return "TSlider";
}

bool TSlider::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TSlider::IsKindOf(TClassId id) const {
    return IsA(id);
}

void TSlider::Init(const TWindowStyle& style) {
    TWindow::Init(style);
    // The base class takes the style on every call, but the slider's own settings are read once,
    // so a second Init keeps the value and pictures.
    if (m_initialised) return;
    m_initialised = 1;

    const int width = style.GetInt("w", 0);
    const int height = style.GetInt("h", 0);
    const double hslider = style.GetNumber("hslider", -1.0);
    // A missing or negative "hslider" leaves the choice to the shape: 200 by 20 is horizontal, 20
    // by 200 and a square are vertical. Zero forces vertical, a positive number horizontal.
    m_horizontal = hslider >= 0 ? hslider != 0 : height < width;

    const str railTop = style.GetString("railtop", "");
    const str railMid = style.GetString("railmid", "");
    const str railBot = style.GetString("railbot", "");
    const str thumb = style.GetString("sliderimage", "");
    const str thumbHover = style.GetString("sliderrollimage", "");
    const str name = style.GetString("name", "");
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    m_crossOffset = style.GetInt("yoffset", 0);
    const float value = static_cast<float>(style.GetNumber("value", 0.0));

    // Silent, so that the parent hears nothing during set-up. The thumb is placed again below,
    // because its offset depends on sizes that the pictures can change.
    SetValue(value, true);
    auto thumbPicture = PictureNamed(thumb);
    auto thumbHoverPicture = PictureNamed(thumbHover);
    auto top = PictureNamed(railTop);
    auto middle = PictureNamed(railMid);
    auto bottom = PictureNamed(railBot);
    SetName(name);
    // The scale has to be set before the rail and the thumb pictures, since both calls use it.
    m_scale = scale;
    SetRail(top, middle, bottom);
    SetThumbPictures(thumbPicture, thumbHoverPicture);
    PlaceThumb();
    if (!m_thumb->GetParent()) {
        AddChild(m_thumb, true);
        UpdateThickness();
    }
}

void TSlider::SetRail(const std::shared_ptr<TTexture>& top, const std::shared_ptr<TTexture>& middle,
                      const std::shared_ptr<TTexture>& bottom) {
    m_rail[0] = top;
    m_rail[1] = middle;
    m_rail[2] = bottom;
    UpdateThickness();
}

void TSlider::SetThumbPictures(const std::shared_ptr<TTexture>& picture,
                               const std::shared_ptr<TTexture>& hover) {
    m_thumbPicture = picture;
    m_thumbHoverPicture = hover;
    m_thumb->SetImage(picture, m_scale);
    if (!m_thumb->GetParent()) AddChild(m_thumb, true);
    UpdateThickness();
}

// The pictures are made for a vertical rail, so their width is the size across the axis in both
// directions. The slider's length is left as it is.
void TSlider::UpdateThickness() {
    auto width = [](const std::shared_ptr<TTexture>& picture) { return picture ? picture->GetWidth() : 0; };
    const int thumbSize = m_horizontal ? m_thumb->GetHeight() : m_thumb->GetWidth();
    const int thickness = TSliderTrack::Thickness({width(m_rail[0]), width(m_rail[1]), width(m_rail[2])},
                                                  m_scale, m_crossOffset, thumbSize);
    m_thickness = thickness;
    if (m_horizontal)
        SetSize(GetWidth(), thickness);
    else
        SetSize(thickness, GetHeight());
}

// The value sets the place along the axis; across it the thumb sits at the fixed offset.
void TSlider::PlaceThumb() {
    if (m_horizontal)
        m_thumb->MoveTo(TSliderTrack::ThumbOffset(m_value, GetWidth(), m_thumb->GetWidth()), m_crossOffset);
    else
        m_thumb->MoveTo(m_crossOffset, TSliderTrack::ThumbOffset(m_value, GetHeight(), m_thumb->GetHeight()));
}

void TSlider::SetValue(float value, bool silent) {
    m_value = TSliderTrack::Clamp(value);
    if (!m_thumb) return;
    PlaceThumb();
    // Sent last, so that a parent reading GetValue in answer gets the clamped new value. It is
    // sent even when the value is the same as before.
    if (!silent) SendToParent(TMessage::kSliderValChanged);
}

void TSlider::SendToParent(int kind) {
    if (TWindow* parent = GetParent()) parent->BubbleMessage(new TMessage(kind, GetName(), this));
}

void TSlider::ShowThumbPicture(bool hover) {
    // Without a hover picture the thumb keeps its normal one rather than going blank.
    const auto& picture = hover && m_thumbHoverPicture ? m_thumbHoverPicture : m_thumbPicture;
    // Mouse moves come here again and again, so the image is set only when the picture differs.
    if (m_thumb->GetTexture() != picture) m_thumb->SetImage(picture, m_scale);
}

bool TSlider::OnMouseDown(const TPoint& point) {
    if (!m_thumb) return false;
    const TRect thumb = m_thumb->GetRect();
    if (Inside(thumb, point)) {
        // Remembers where in the thumb the press fell, so that the thumb does not jump to put its
        // edge under the mouse.
        m_grab = TPoint(point.x - thumb.left, point.y - thumb.top);
        m_dragging = 1;
        TrackMouse(true);
        return true;
    }
    // A press on the rail leaves the value alone and only tells the parent. A point level with the
    // thumb along the axis but beside it counts as after it.
    const bool before = m_horizontal ? point.x < thumb.left : point.y < thumb.top;
    SendToParent(before ? TMessage::kSliderPageUp : TMessage::kSliderPageDown);
    return true;
}

bool TSlider::OnMouseMove(const TPoint& point) {
    // During a drag the hover picture stays, even when the mouse has slipped off the thumb.
    ShowThumbPicture(m_dragging || Inside(m_thumb->GetRect(), point));
    if (Inside(GetClientRect(), point) || m_dragging) {
        TrackMouse(true);
    } else {
        TrackMouse(false);
        ShowThumbPicture(false);
    }
    if (!m_dragging) return false;

    // With a slider 120 long and a thumb of 20, travel is 100. A thumb at 40 pressed at 45 gives a
    // grab of 5; moving to 55 gives 50, so the value is 0.5 and the thumb goes to 50.
    const int travel = m_horizontal ? GetWidth() - m_thumb->GetWidth() : GetHeight() - m_thumb->GetHeight();
    const int moved = m_horizontal ? point.x - m_grab.x : point.y - m_grab.y;
    SetValue(TSliderTrack::DragValue(moved, travel), false);
    return true;
}

bool TSlider::OnMouseUp(const TPoint& point) {
    if (!m_dragging) return false;
    m_dragging = 0;
    ShowThumbPicture(Inside(m_thumb->GetRect(), point));
    if (!Inside(GetClientRect(), point)) {
        TrackMouse(false);
        ShowThumbPicture(false);
    }
    // The drag flag is already cleared here, so a parent that asks IsDragging in answer gets
    // false.
    SendToParent(TMessage::kSliderMouseUp);
    m_grab = TPoint(0, 0);
    return true;
}

bool TSlider::OnMouseLeave() {
    // Leaving the window does not end a drag; only OnMouseUp does.
    if (m_dragging) return true;
    ShowThumbPicture(false);
    TrackMouse(false);
    return true;
}

void TSlider::DrawRailPiece(const std::shared_ptr<TTexture>& picture, int start, int length) {
    // The middle has no room when the end pieces fill the rail: ends of 30 and 30 on a length of
    // 50 leave -10, and nothing is drawn.
    if (!picture || length <= 0) return;
    TRenderer* renderer = TRenderer::PeekInstance();
    const int pictureWidth = picture->GetWidth();
    const int thickness = m_horizontal ? GetHeight() : GetWidth();
    // Centres the picture across the rail: 16 wide in a thickness of 24 starts at 4.
    const int offset = (thickness - pictureWidth) / 2;

    // Corners in the order that takes the picture's top-left, top-right, bottom-right and
    // bottom-left texture coordinates; a horizontal rail turns the picture so its top is at the left.
    TVec2 corners[4];
    if (m_horizontal) {
        const float x0 = static_cast<float>(start), x1 = static_cast<float>(start + length);
        const float y0 = static_cast<float>(offset), y1 = static_cast<float>(offset + pictureWidth);
        corners[0] = TVec2(x0, y1);
        corners[1] = TVec2(x0, y0);
        corners[2] = TVec2(x1, y0);
        corners[3] = TVec2(x1, y1);
    } else {
        const float x0 = static_cast<float>(offset), x1 = static_cast<float>(offset + pictureWidth);
        const float y0 = static_cast<float>(start), y1 = static_cast<float>(start + length);
        corners[0] = TVec2(x0, y0);
        corners[1] = TVec2(x1, y0);
        corners[2] = TVec2(x1, y1);
        corners[3] = TVec2(x0, y1);
    }
    T2dVertex quad[4];
    // The whole picture is mapped onto the piece whatever its length, which is what stretches the
    // middle.
    BuildQuadVerticesColored(quad, corners, TVec4(0, 0, 1, 1), m_railAlpha, TVec3(1, 1, 1));
    // Two triangles that share the diagonal from corner 0 to corner 2.
    const T2dVertex triangles[6] = {quad[0], quad[1], quad[2], quad[0], quad[2], quad[3]};
    renderer->Get2dEffect()->SetTexture(picture);
    renderer->DrawVertices(Gfx::PT_TRIANGLELIST, TVertexSet(triangles, 6));
}

void TSlider::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    // Begin2d is called only when 2D drawing is not already on.
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    const int length = m_horizontal ? GetWidth() : GetHeight();
    const int topLength = m_rail[0] ? m_rail[0]->GetHeight() : 0;
    const int bottomLength = m_rail[2] ? m_rail[2]->GetHeight() : 0;
    // The ends keep their picture's height and the middle takes the rest: with a length of 200 and
    // ends of 30, it starts at 30 and is 140 long, and the bottom starts at 170.
    DrawRailPiece(m_rail[0], 0, topLength);
    DrawRailPiece(m_rail[1], topLength, length - topLength - bottomLength);
    DrawRailPiece(m_rail[2], length - bottomLength, bottomLength);
}

} // namespace TS50
