/*
 * Builds a slider from a rail of up to six pictures and a child image that serves as the thumb.
 * Init reads the style, loads the pictures and hands them to the setters, which size the window
 * across the rail. The mouse handlers turn pointer positions into a value through TSliderTrack;
 * SetValue then stores it, moves the thumb and tells the parent. Draw paints the rail alone, since
 * the thumb is a window of its own.
 */
#include "game/menus/KCustomSlider.h"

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

#include <cstdlib>

namespace TS50 {

namespace {

// The right and bottom edges lie outside, so a rectangle of zero width or height contains no
// point.
bool Inside(const TRect& rect, const TPoint& point) {
    return point.x >= rect.left && point.x < rect.right && point.y >= rect.top && point.y < rect.bottom;
}

// An empty name gives null, which WidthOf and HeightOf count as 0 and DrawPiece skips.
std::shared_ptr<TTexture> TextureNamed(const str& name) {
    return name.IsEmpty() ? nullptr : TTexture::Get(name);
}

int WidthOf(const std::shared_ptr<TTexture>& texture) {
    return texture ? texture->GetWidth() : 0;
}

int HeightOf(const std::shared_ptr<TTexture>& texture) {
    return texture ? texture->GetHeight() : 0;
}

// The two triangles of the unit square, as the rail's quads take their corners.
constexpr float kCorners[6][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 0}, {1, 1}, {0, 1}};
constexpr uint32_t kOpaqueWhite = 0xFFFFFFFFu;

} // namespace

// The image exists from construction on, so SetValue and the setters can use it before Init has
// run.
KCustomSlider::KCustomSlider() : m_sliderImage(new TImage(true)) {}

KCustomSlider::~KCustomSlider() {
    // Once a child, the slider image goes with the children; before that it is ours alone.
    if (!m_sliderImage->GetParent()) delete m_sliderImage;
}

TWindow* KCustomSlider::Create() {
    return new KCustomSlider();
}

TClassId KCustomSlider::ClassId() {
    return ClassIdOf(&KCustomSlider::Create);
}

const char* KCustomSlider::GetTypeName() const {
    return "KCustomSlider";
}

bool KCustomSlider::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool KCustomSlider::IsKindOf(TClassId id) const {
    return IsA(id);
}

void KCustomSlider::Init(const TWindowStyle& style) {
    TWindow::Init(style);
    if (m_initialised) return;
    m_initialised = true;

    // "hslider" decides when it is given at all; otherwise the longer side does.
    const bool given = style.GetBool("hslider", false) == style.GetBool("hslider", true);
    // A missing key returns each default in turn, so the two reads differ and the size decides: w
    // 200 and h 30 give a horizontal slider, equal sides a vertical one.
    m_horizontal = given ? style.GetBool("hslider", false) : style.GetInt("w", 0) > style.GetInt("h", 0);

    // The order must match TPiece, because the loop index here becomes the index into m_rail.
    const char* const railKeys[kPieces] = {"railtop",     "railmid",     "railbot",
                                           "railtopback", "railmidback", "railbotback"};
    str railNames[kPieces];
    for (int i = 0; i < kPieces; ++i)
        railNames[i] = style.GetString(railKeys[i], str());
    const str normalName = style.GetString("sliderimage", str());
    const str rolloverName = style.GetString("sliderrollimage", str());
    const str name = style.GetString("name", str());
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    const int crossOffset = style.GetInt("yoffset", 0);
    // Silent, so the parent hears nothing during set-up. The thumb's picture is set only further
    // down, which is why its position is worked out again after that.
    SetValue(static_cast<float>(style.GetNumber("value", 0.0)), true);

    const std::shared_ptr<TTexture> normal = TextureNamed(normalName);
    const std::shared_ptr<TTexture> rollover = TextureNamed(rolloverName);
    SetName(name);
    // Scale and cross offset must be stored before the two setters below run, as both size the
    // window from them.
    m_scale = scale;
    m_crossOffset = crossOffset;

    std::shared_ptr<TTexture> rail[kPieces];
    for (int i = 0; i < kPieces; ++i)
        rail[i] = TextureNamed(railNames[i]);
    SetRailImages(rail);
    SetSliderImages(normal, rollover);
    UpdateSliderPosition();
    if (!m_sliderImage->GetParent()) {
        AddChild(m_sliderImage, true);
        UpdateSize();
    }
}

void KCustomSlider::SetRailImages(const std::shared_ptr<TTexture> (&pieces)[kPieces]) {
    for (int i = 0; i < kPieces; ++i)
        m_rail[i] = pieces[i];
    UpdateSize();
}

void KCustomSlider::SetSliderImages(const std::shared_ptr<TTexture>& normal,
                                    const std::shared_ptr<TTexture>& rollover) {
    m_sliderNormal = normal;
    m_sliderRollover = rollover;
    // The scale is applied when a picture is set; SetScale alone only stores the number and
    // resizes nothing.
    m_sliderImage->SetImage(normal, m_scale);
    if (!m_sliderImage->GetParent()) AddChild(m_sliderImage, true);
    UpdateSize();
}

void KCustomSlider::UpdateSize() {
    // Across the rail means the thumb's height when horizontal and its width when vertical. The
    // rail pictures are upright in both cases, so their widths count either way. The size along
    // the rail is left as it was.
    const int sliderAcross = m_horizontal ? m_sliderImage->GetHeight() : m_sliderImage->GetWidth();
    const int thickness = TSliderTrack::Thickness(
        {WidthOf(m_rail[kFrontTop]), WidthOf(m_rail[kFrontMid]), WidthOf(m_rail[kFrontBot])}, m_scale,
        m_crossOffset, sliderAcross);
    m_thickness = thickness;
    if (m_horizontal)
        SetSize(GetWidth(), thickness);
    else
        SetSize(thickness, GetHeight());
}

void KCustomSlider::UpdateSliderPosition() {
    if (m_horizontal)
        m_sliderImage->MoveTo(TSliderTrack::ThumbOffset(m_value, GetWidth(), m_sliderImage->GetWidth()),
                              m_crossOffset);
    else
        m_sliderImage->MoveTo(m_crossOffset,
                              TSliderTrack::ThumbOffset(m_value, GetHeight(), m_sliderImage->GetHeight()));
}

// The message goes out last, so a parent that reads the value on hearing it gets the new one. It
// is sent even when the value has not changed.
void KCustomSlider::SetValue(float value, bool silent) {
    m_value = TSliderTrack::Clamp(value);
    UpdateSliderPosition();
    if (!silent) Post(TMessage::kSliderValChanged);
}

void KCustomSlider::Post(int kind) {
    if (TWindow* parent = GetParent()) parent->BubbleMessage(new TMessage(kind, GetName(), nullptr));
}

void KCustomSlider::ShowSliderImage(bool rollover) {
    // Without a rollover picture the slider image keeps its own rather than going blank.
    const std::shared_ptr<TTexture>& texture =
        rollover && m_sliderRollover ? m_sliderRollover : m_sliderNormal;
    m_sliderImage->SetImage(texture, m_scale);
}

bool KCustomSlider::OnMouseDown(const TPoint& point) {
    // A press on the thumb starts a drag and keeps the grabbed spot in the thumb's own
    // coordinates. With the thumb at 40 and a press at 45 the spot is 5; a move to 65 then asks
    // for offset 60, so the thumb does not jump to the pointer.
    const TRect image = m_sliderImage->GetRect();
    if (Inside(image, point)) {
        TPoint grab = point;
        m_sliderImage->ParentToClient(grab);
        m_grabPoint = grab;
        TrackMouse(true);
        m_dragging = 1;
        return true;
    }
    // A press beside the thumb leaves the value alone and only tells the parent. Whatever is not
    // before the thumb's near edge counts as after it, including a spot level with the thumb but
    // off it across the rail.
    const bool before = m_horizontal ? point.x < image.left : point.y < image.top;
    Post(before ? TMessage::kSliderPageUp : TMessage::kSliderPageDown);
    return true;
}

bool KCustomSlider::OnMouseMove(const TPoint& point) {
    ShowSliderImage(Inside(m_sliderImage->GetRect(), point) || m_dragging == 1);
    // During a drag the tracking and the rollover picture stay on even when the pointer leaves the
    // slider.
    if (Inside(GetClientRect(), point) || m_dragging == 1) {
        TrackMouse(true);
    } else {
        TrackMouse(false);
        ShowSliderImage(false);
    }
    if (!m_dragging) return false;
    // The travel is the slider's length less the thumb's: 180 for a slider of 200 and a thumb of
    // 20.
    if (m_horizontal)
        SetValue(TSliderTrack::DragValue(point.x - m_grabPoint.x, GetWidth() - m_sliderImage->GetWidth()),
                 false);
    else
        SetValue(TSliderTrack::DragValue(point.y - m_grabPoint.y, GetHeight() - m_sliderImage->GetHeight()),
                 false);
    return true;
}

bool KCustomSlider::OnMouseUp(const TPoint& point) {
    if (!m_dragging) return false;
    // Cleared before the message below is posted, so IsDragging is already false for a parent that
    // asks then.
    m_dragging = 0;
    ShowSliderImage(Inside(m_sliderImage->GetRect(), point));
    // A release outside the slider ends the tracking here, because OnMouseLeave does nothing while
    // a drag is on.
    if (!Inside(GetClientRect(), point)) {
        TrackMouse(false);
        ShowSliderImage(false);
    }
    Post(TMessage::kSliderMouseUp);
    m_grabPoint = TPoint(0, 0);
    return true;
}

bool KCustomSlider::OnMouseLeave() {
    if (m_dragging) return true;
    ShowSliderImage(false);
    TrackMouse(false);
    return true;
}

void KCustomSlider::DrawPiece(const std::shared_ptr<TTexture>& texture, int across, int along, int offset) {
    // A missing piece leaves a gap rather than an untextured quad; a rail too short for its ends
    // has no middle.
    if (!texture || along <= 0) return;
    // Not tested for null here: Draw returns early without a renderer, and a new caller must make
    // the same check.
    TRenderer* renderer = TRenderer::PeekInstance();
    const float sw = static_cast<float>(across), sl = static_cast<float>(along);
    // The piece is centred across the rail and starts at the offset along it.
    const float originX =
        m_horizontal ? static_cast<float>(offset) : static_cast<float>((GetWidth() - across) / 2);
    const float originY =
        m_horizontal ? static_cast<float>((GetHeight() - across) / 2) : static_cast<float>(offset);
    T2dVertex vertices[6];
    for (int i = 0; i < 6; ++i) {
        const float cx = kCorners[i][0], cy = kCorners[i][1];
        // A horizontal rail swaps the axes while u stays across and v along, so the picture's top
        // lands at the left end. The corner (1, 0), for instance, goes to the left edge, one full
        // width down.
        vertices[i].x = originX + (m_horizontal ? cy * sl : cx * sw);
        vertices[i].y = originY + (m_horizontal ? cx * sw : cy * sl);
        vertices[i].z = 0.1f;
        vertices[i].color = kOpaqueWhite;
        vertices[i].u = cx;
        vertices[i].v = cy;
    }
    std::shared_ptr<T2dEffect> effect = renderer->Get2dEffect();
    effect->RenderModeSet(TEffect::kBlendAlpha);
    // Swapping the axes mirrors the quad and reverses its winding, so with culling on, one of the
    // two orientations would lose its rail.
    effect->SetCullMode(TEffect::kCullNone);
    effect->SetTexture(texture);
    renderer->DrawVertices(Gfx::PT_TRIANGLELIST, TVertexSet(vertices, 6));
}

void KCustomSlider::Draw() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    // Begin2d is called only when the renderer is not in 2d already, so a slider drawn inside a
    // running 2d pass starts no second one.
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    const int length = m_horizontal ? GetWidth() : GetHeight();
    const int topLength = HeightOf(m_rail[kFrontTop]);
    // The middle fills what the front ends leave: length 200 with ends of 12 gives 176, and the
    // bottom starts at 188. At length 20 it is -4, so DrawPiece skips it and the bottom starts at
    // 8, over the top piece.
    const int midLength = length - topLength - HeightOf(m_rail[kFrontBot]);

    // The back top takes the front top's size, so that both passes share the rail's ends.
    DrawPiece(m_rail[kBackTop], WidthOf(m_rail[kFrontTop]), topLength, 0);
    // The back middle uses the front's length and offset, so that it lies exactly under the front
    // one along the rail.
    DrawPiece(m_rail[kBackMid], WidthOf(m_rail[kBackMid]), midLength, topLength);
    DrawPiece(m_rail[kBackBot], WidthOf(m_rail[kBackBot]), HeightOf(m_rail[kBackBot]), topLength + midLength);

    DrawPiece(m_rail[kFrontTop], WidthOf(m_rail[kFrontTop]), topLength, 0);
    DrawPiece(m_rail[kFrontMid], WidthOf(m_rail[kFrontMid]), midLength, topLength);
    DrawPiece(m_rail[kFrontBot], WidthOf(m_rail[kFrontBot]), HeightOf(m_rail[kFrontBot]),
              topLength + midLength);
}

} // namespace TS50
