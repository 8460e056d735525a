/*
 * Presents one rectangle of a larger surface texture as a texture of its own. Create ties the two
 * together, works out the normalized coordinates and registers the result. Draw rewrites the
 * source rectangle and passes the call on to the source. When the image lies a quarter turn in the
 * surface, sizes, source rectangles and corners are adjusted so that callers can work with the
 * upright image.
 */
#include "core/render/TProxyTexture.h"

#include "core/asset/TAssetManager.h"
#include "core/render/TDrawState.h"
#include "core/render/TSurfaceTexture.h"

#include <utility>

namespace TS50 {

const void* TProxyTexture::GetTypeTag() {
    return reinterpret_cast<const void*>(&TProxyTexture::GetTypeTag);
}

std::shared_ptr<TProxyTexture> TProxyTexture::Create(const str& name, const std::shared_ptr<TTexture>& source,
                                                     const TRect& rect, bool rotated) {
    // The static cast below relies on this type check.
    if (!source || !source->IsA(&TSurfaceTexture::GetTypeTag)) return nullptr;
    auto proxy = std::make_shared<TProxyTexture>();
    int question = name.FindChar('?');
    proxy->m_noRotate = question >= 0 && name.Substr(question + 1).Find("norotate") >= 0;
    proxy->m_source = source;
    proxy->m_rect = rect;
    proxy->m_rotated = rotated;
    int surfaceWidth = 0, surfaceHeight = 0;
    std::static_pointer_cast<TSurfaceTexture>(source)->GetSurfaceSize(surfaceWidth, surfaceHeight);
    if (surfaceWidth > 0 && surfaceHeight > 0) {
        const float sw = static_cast<float>(surfaceWidth);
        const float sh = static_cast<float>(surfaceHeight);
        // The last two values are a width and a height, not edges: the rectangle 64, 32, 192, 64
        // on a 256 x 128 surface gives 0.25, 0.25, 0.5, 0.25.
        proxy->m_uVRect = TUVRect{rect.left / sw, rect.top / sh, (rect.right - rect.left) / sw,
                                  (rect.bottom - rect.top) / sh};
    }
    if (TAssetManager* manager = PeekAssetManager()) manager->RegisterAsset(name, proxy, true);
    proxy->m_name = name;
    proxy->SetLoadState(kLoaded);
    return proxy;
}

int TProxyTexture::GetWidth() {
    return m_rotated ? m_rect.bottom - m_rect.top : m_rect.right - m_rect.left;
}

int TProxyTexture::GetHeight() {
    return m_rotated ? m_rect.right - m_rect.left : m_rect.bottom - m_rect.top;
}

void TProxyTexture::Draw(const TDrawState& state) {
    if (!m_source) return;
    TDrawState copy;
    copy.Copy(state);
    if (state.flags & TDrawState::kUseSourceRect) {
        // The caller's rectangle is in upright coordinates, so its axes are swapped before the
        // offset is added. With m_rect 100, 50, 130, 120, the full upright image 0, 0, 70, 30
        // becomes 0, 0, 30, 70 and then m_rect itself.
        if (m_rotated) {
            std::swap(copy.sourceRect.left, copy.sourceRect.top);
            std::swap(copy.sourceRect.right, copy.sourceRect.bottom);
        }
        copy.sourceRect.left += m_rect.left;
        copy.sourceRect.right += m_rect.left;
        copy.sourceRect.top += m_rect.top;
        copy.sourceRect.bottom += m_rect.top;
    } else {
        copy.sourceRect = m_rect;
    }
    copy.flags |= TDrawState::kUseSourceRect;
    if (m_rotated) copy.flags |= TDrawState::kQuarterTurned;
    m_source->Draw(copy);
}

void TProxyTexture::GetQuadCorners(const TDrawState& state, TVec2 corners[4], TVec2* coordinates) {
    if (!m_rotated) {
        TTexture::GetQuadCorners(state, corners, coordinates);
        return;
    }
    TDrawState turned = state;
    turned.flags |= TDrawState::kQuarterTurned;
    TTexture::GetQuadCorners(turned, corners, coordinates);
}

// The coordinates describe the image as it lies on the surface, not turned back, so the caller
// must heed `rotated`.
bool TProxyTexture::GetUVRect(TUVRect& rect, bool& rotated) {
    rect = m_uVRect;
    rotated = m_rotated;
    return true;
}

} // namespace TS50
