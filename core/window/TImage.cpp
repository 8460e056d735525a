/*
 * Turns style keys into a texture, a scale and draw flags, and draws the result in the renderer's
 * 2D mode. Init settles rotation and texture before SetImage, which sizes the window before the
 * base class reads the placement keys. Later changes of image or rotation go through FitToImage as
 * well, which works the size out afresh from the texture. Without a texture the size stays as it
 * was and nothing is drawn.
 */
#include "core/window/TImage.h"

#include "core/render/TDrawScope.h"
#include "core/render/TDrawState.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/system/TPlatform.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

#include <cmath>
#include <utility>

namespace TS50 {

namespace {

void InvalidateScreen() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
}

int RoundHalfUp(float v) {
    return static_cast<int>(std::floor(v + 0.5f));
}

} // namespace

TImage::TImage(bool internalPart) {
    SetConstructionFlags(kOpaqueCover | (internalPart ? kInternalPart : 0));
}

TImage::~TImage() = default;

TWindow* TImage::Create() {
    return new TImage(true);
}

TClassId TImage::ClassId() {
    return ClassIdOf(&TImage::Create);
}

const char* TImage::GetTypeName() const {
    return "TImage";
}

bool TImage::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TImage::IsKindOf(TClassId id) const {
    return IsA(id);
}

// The options follow one question mark and each ends in a comma: "a" with both becomes
// "a?alpha,mipmap,", with mipmap alone "a?mipmap,", and with neither it stays "a".
str TImage::TextureName(const str& image, bool alpha, bool mipmap) {
    str name = image;
    if (alpha) name += "?alpha,";
    if (mipmap) {
        if (!alpha) name += "?";
        name += "mipmap,";
    }
    return name;
}

// A zero texture side counts as ratio 1, which avoids dividing by zero. A 400 x 300 texture on an
// 800 x 600 display has sy = 2 and returns 2; a 1600 x 600 one has sy = 1, which is not above 1,
// so sx = 0.5 is returned.
float TImage::AutoScale(int textureWidth, int textureHeight, int displayWidth, int displayHeight) {
    const float sx = textureWidth ? static_cast<float>(displayWidth) / textureWidth : 1.0f;
    const float sy = textureHeight ? static_cast<float>(displayHeight) / textureHeight : 1.0f;
    return 1.0f < sy ? sy : sx;
}

// A 101 x 50 texture at 0.5 gives 50.5 and 25, so 51 x 25, or 25 x 51 when turned.
void TImage::ScaledSize(int textureWidth, int textureHeight, float scale, bool rotate, int& width,
                        int& height) {
    width = RoundHalfUp(textureWidth * scale);
    height = RoundHalfUp(textureHeight * scale);
    if (rotate) std::swap(width, height);
}

void TImage::Init(const TWindowStyle& style) {
    const str image = style.GetString("image", "");
    const str mask = style.GetString("mask", "");
    float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    if (style.GetBool("hflip", false)) m_drawFlags |= 0x11;
    if (style.GetBool("vflip", false)) m_drawFlags |= 0x12;
    m_rotate = style.GetBool("rotate", false);

    if (alpha) SetFlags(GetFlags() & ~kOpaqueCover);
    // An empty image name stays empty: there is no texture to ask for.
    const str name = image.IsEmpty() ? image : TextureName(image, alpha, mipmap);
    std::shared_ptr<TTexture> texture;
    if (!name.IsEmpty() && !mask.IsEmpty()) {
        texture = TTexture::GetWithMask(name, mask);
    } else if (!name.IsEmpty()) {
        texture = TTexture::Get(name);
        // A texture can have alpha the style did not ask for; the window then stops counting as an
        // opaque cover too.
        if (texture && texture->HasAlpha()) SetFlags(GetFlags() & ~kOpaqueCover);
    }

    // Only a scale of exactly 1 lets autoscale act, so any other scale in the style wins.
    if (texture && scale == 1.0f && style.GetBool("autoscale", false)) {
        int displayWidth = 0, displayHeight = 0;
        if (TPlatform* platform = TPlatform::PeekInstance())
            platform->GetDisplayMode(&displayWidth, &displayHeight, nullptr, nullptr, nullptr);
        scale = AutoScale(texture->GetWidth(), texture->GetHeight(), displayWidth, displayHeight);
    }

    // The scaled image size is the default of the placement keys.
    SetImage(texture, scale);
    TWindow::Init(style);
}

void TImage::FitToImage() {
    if (!m_texture) return;
    int width = 0, height = 0;
    ScaledSize(m_texture->GetWidth(), m_texture->GetHeight(), m_scale, m_rotate, width, height);
    SetSize(width, height);
}

void TImage::SetImage(const std::shared_ptr<TTexture>& texture, float scale) {
    m_texture = texture;
    m_scale = scale;
    FitToImage();
    InvalidateScreen();
}

// Replaces the whole set, including the flip bits Init merged in.
void TImage::SetDrawFlags(int flags) {
    m_drawFlags = flags;
    InvalidateScreen();
}

void TImage::SetRotate(bool rotate) {
    if (rotate == m_rotate) return;
    m_rotate = rotate;
    FitToImage();
    InvalidateScreen();
}

void TImage::Draw() {
    if (!m_texture) return;
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer) return;
    TDrawScope scope(!renderer->IsIn2d() && renderer->Begin2d());
    TDrawState state(TVec2(0, 0), m_alpha, m_scale, 0);
    state.flags |= m_drawFlags | TDrawState::kOriginAtPivot;
    if (m_rotate) {
        // A quarter turn (pi / 2) about a corner swings the image to one side of it, so the
        // transform also carries a shift by the texture's unscaled height.
        state.transform[2] = TVec3(0, static_cast<float>(m_texture->GetHeight()), 1.0f);
        state.transform.Rotate(1.5707964f);
    }
    m_texture->Draw(state);
}

} // namespace TS50
