#include "core/window/TImage.h"

#include "core/render/TDrawScope.h"
#include "core/render/TRenderer.h"
#include "core/system/TPlatform.h"
#include "core/window/ImageTextureAccess.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

#include <cmath>
#include <utility>

namespace TS50 {

namespace {

void InvalidateScreen() {
    if (TWindowManager* manager = TWindowManager::Instance()) manager->InvalidateScreen();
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

void TImage::Init(const TWindowStyle& style) {
    str image = style.GetString("image", "");
    const str mask = style.GetString("mask", "");
    float scale = static_cast<float>(style.GetNumber("scale", 1.0));
    const bool alpha = style.GetBool("alpha", false);
    const bool mipmap = style.GetBool("mipmap", false);
    if (style.GetBool("hflip", false)) m_drawFlags |= 0x11;
    if (style.GetBool("vflip", false)) m_drawFlags |= 0x12;
    m_rotate = style.GetBool("rotate", false);

    if (alpha) {
        image += "?alpha,";
        SetFlags(GetFlags() & ~kOpaqueCover);
    }
    if (mipmap) {
        if (!alpha) image += "?";
        image += "mipmap,";
    }

    std::shared_ptr<TTexture> texture = LoadImageTexture(image, mask);
    if (texture && mask.IsEmpty() && ImageTextureHasAlpha(*texture)) SetFlags(GetFlags() & ~kOpaqueCover);

    if (texture && scale == 1.0f && style.GetBool("autoscale", false)) {
        int displayWidth = 0, displayHeight = 0;
        if (TPlatform* platform = TPlatform::Instance())
            platform->GetDisplayMode(&displayWidth, &displayHeight, nullptr, nullptr, nullptr);
        int width = 0, height = 0;
        GetImageTextureSize(*texture, width, height);
        const float sx = width ? static_cast<float>(displayWidth) / width : 1.0f;
        const float sy = height ? static_cast<float>(displayHeight) / height : 1.0f;
        scale = 1.0f < sy ? sy : sx;
    }

    // The scaled image size is the default of the placement keys.
    SetImage(texture, scale);
    TWindow::Init(style);
}

void TImage::FitToImage() {
    if (!m_texture) return;
    int width = 0, height = 0;
    GetImageTextureSize(*m_texture, width, height);
    width = RoundHalfUp(width * m_scale);
    height = RoundHalfUp(height * m_scale);
    if (m_rotate) std::swap(width, height);
    SetSize(width, height);
}

void TImage::SetImage(const std::shared_ptr<TTexture>& texture, float scale) {
    m_texture = texture;
    m_scale = scale;
    FitToImage();
    InvalidateScreen();
}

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
    DrawImageTexture(*m_texture, m_alpha, m_scale, m_drawFlags, m_rotate);
}

} // namespace TS50
