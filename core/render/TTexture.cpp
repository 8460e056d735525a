/*
 * Holds what textures share: lookup by name and the geometry of a drawn quad. Get and GetWithMask
 * ask the asset cache first and turn to TSurfaceTexture when it has nothing. DrawAt packs its
 * arguments into a draw state and calls the virtual Draw; a surface texture's Draw in turn uses
 * GetQuadCorners for the corners and coordinates. One program-wide flag chooses how mirroring
 * treats the quad.
 */
#include "core/render/TTexture.h"

#include "core/asset/ImageCodecSupport.h"
#include "core/asset/TAssetManager.h"
#include "core/base/TMat3.h"
#include "core/render/TDrawState.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureHost.h"
#include "core/system/Settings.h"

#include <atomic>
#include <utility>

namespace TS50 {

namespace {
constexpr int kMaxTextureSize = 2048;
// The image codecs refuse what no texture of this size can hold.
static_assert(static_cast<long long>(kMaxTextureSize) * kMaxTextureSize == kLargestImagePixels);
std::atomic<bool> gNoFlipCenter{false};
} // namespace

const void* TTexture::GetTypeTag() {
    return reinterpret_cast<const void*>(&TTexture::GetTypeTag);
}

int GetMaxTextureSize() {
    return kMaxTextureSize;
}

std::shared_ptr<TTexture> CastToTexture(const std::shared_ptr<TAsset>& asset) {
    if (!asset || !asset->IsA(&TTexture::GetTypeTag)) return nullptr;
    return std::static_pointer_cast<TTexture>(asset);
}

void TTexture::SetNoFlipCenter() {
    gNoFlipCenter = true;
}
bool TTexture::IsNoFlipCenter() {
    return gNoFlipCenter;
}
void TTexture::ResetNoFlipCenter() {
    gNoFlipCenter = false;
}

std::shared_ptr<TTexture> TTexture::Get(const str& name) {
    TAssetManager* manager = PeekAssetManager();
    if (manager != nullptr) {
        // An asset of another kind under this name ends the search with null; the image files are
        // not tried.
        if (auto asset = manager->FindAsset(name)) return CastToTexture(asset);
    }
    return TSurfaceTexture::CreateFromFile(name, false);
}

std::shared_ptr<TTexture> TTexture::GetWithMask(const str& image, const str& mask) {
    TAssetManager* manager = PeekAssetManager();
    if (manager != nullptr) {
        if (auto asset = manager->FindAsset(image + "." + mask)) return CastToTexture(asset);
    }
    return TSurfaceTexture::CreateMasked(image, mask, false);
}

std::shared_ptr<TTexture> TTexture::Find(const str& name) {
    TAssetManager* manager = PeekAssetManager();
    return manager ? CastToTexture(manager->FindAsset(name)) : nullptr;
}

std::shared_ptr<TTexture> TTexture::CreateEmpty(int width, int height, bool alpha, TTextureKind kind) {
    return TSurfaceTexture::CreateEmpty(width, height, alpha, kind, false, true);
}

void TTexture::DrawAt(float x, float y, float alpha, float scale, float angle, int flags) {
    if (!GetTextureHost()->IsIn2d()) return;
    TDrawState state(TVec2(x, y), alpha, scale, flags);
    // With this setting on, alpha blending replaces the state's own blend mode.
    if (GetSettingBool(Setting::kFixDrawSprite)) state.blendMode = TBlendMode::kBlendAlpha;
    state.transform.Rotate(angle);
    Draw(state);
}

void TTexture::GetQuadCorners(const TDrawState& state, TVec2 corners[4], TVec2* coordinates) {
    const bool sourceRect = (state.flags & TDrawState::kUseSourceRect) != 0;
    const bool turned = (state.flags & TDrawState::kQuarterTurned) != 0;
    TRect region = sourceRect ? state.sourceRect : TRect(0, 0, GetWidth(), GetHeight());
    float w = static_cast<float>(region.right - region.left);
    float h = static_cast<float>(region.bottom - region.top);
    // A region stored 40 wide and 20 high is drawn 20 wide and 40 high.
    if (sourceRect && turned) std::swap(w, h);

    // b is the top left corner relative to the point the transform places. An origin of (10, 20)
    // gives (-10, -20); without one, a 100 x 50 quad is centred from (-50, -25).
    TVec2 b = (state.flags & TDrawState::kOriginAtPivot) ? -state.origin : TVec2(-w / 2, -h / 2);
    // The corners start at the top right instead of the top left, which turns the picture by a
    // quarter while the box stays put.
    if (turned) {
        corners[0] = b + TVec2(w, 0);
        corners[1] = b + TVec2(w, h);
        corners[2] = b + TVec2(0, h);
        corners[3] = b;
    } else {
        corners[0] = b;
        corners[1] = b + TVec2(w, 0);
        corners[2] = b + TVec2(w, h);
        corners[3] = b + TVec2(0, h);
    }

    // Swapping opposite corners mirrors the picture within its box; negating mirrors the box about
    // the origin as well. With a width of 100 and an origin at 10, x runs from -10 to 90: swapping
    // keeps that range, negating gives -90 to 10. For a centred quad both agree.
    if ((state.flags & TDrawState::kMirrorBySwap) || IsNoFlipCenter()) {
        if (state.flags & TDrawState::kMirrorY) {
            std::swap(corners[0].y, corners[2].y);
            std::swap(corners[1].y, corners[3].y);
        }
        if (state.flags & TDrawState::kMirrorX) {
            std::swap(corners[0].x, corners[2].x);
            std::swap(corners[1].x, corners[3].x);
        }
    } else {
        for (int i = 0; i < 4; ++i) {
            if (state.flags & TDrawState::kMirrorY) corners[i].y = -corners[i].y;
            if (state.flags & TDrawState::kMirrorX) corners[i].x = -corners[i].x;
        }
    }

    // Comes after mirroring, so that the flips act on the picture's own axes and not on the
    // rotated ones.
    for (int i = 0; i < 4; ++i)
        corners[i] = TransformPoint(corners[i], state.transform);

    if (coordinates != nullptr) {
        const float width = static_cast<float>(GetWidth());
        const float height = static_cast<float>(GetHeight());
        // A texture without pixels (failed load) gets zero coordinates rather than infinities.
        auto scale = [](int value, float size) { return size > 0 ? value / size : 0.0f; };
        // Fractions of the image size, not of a larger surface: a region from 32 to 96 in a 128
        // wide image gives 0.25 and 0.75.
        coordinates[0] = TVec2(scale(region.left, width), scale(region.top, height));
        coordinates[1] = TVec2(scale(region.right, width), scale(region.bottom, height));
    }
}

} // namespace TS50
