#include "core/render/TProxyTexture.h"

#include "core/asset/TAssetManager.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TDrawState.h"

#include <utility>

namespace TS50 {

const void* TProxyTexture::GetTypeTag() {
    return reinterpret_cast<const void*>(&TProxyTexture::GetTypeTag);
}

std::shared_ptr<TProxyTexture> TProxyTexture::Create(const str& name, const std::shared_ptr<TTexture>& source,
                                                     const TRect& rect, bool rotated) {
    if (!source || !source->IsA(&TSurfaceTexture::GetTypeTag)) return nullptr;
    auto proxy = std::make_shared<TProxyTexture>();
    int question = name.FindChar('?');
    proxy->mNoRotate = question >= 0 && name.Substr(question + 1).Find("norotate") >= 0;
    proxy->mSource = source;
    proxy->mRect = rect;
    proxy->mRotated = rotated;
    int surfaceWidth = 0, surfaceHeight = 0;
    std::static_pointer_cast<TSurfaceTexture>(source)->GetSurfaceSize(surfaceWidth, surfaceHeight);
    if (surfaceWidth > 0 && surfaceHeight > 0) {
        const float sw = static_cast<float>(surfaceWidth);
        const float sh = static_cast<float>(surfaceHeight);
        proxy->mUVRect = TUVRect{rect.left / sw, rect.top / sh, (rect.right - rect.left) / sw,
                                 (rect.bottom - rect.top) / sh};
    }
    if (TAssetManager* manager = GetAssetManager()) manager->RegisterAsset(name, proxy, true);
    proxy->mName = name;
    proxy->SetLoadState(kLoaded);
    return proxy;
}

int TProxyTexture::GetWidth() {
    return mRotated ? mRect.bottom - mRect.top : mRect.right - mRect.left;
}

int TProxyTexture::GetHeight() {
    return mRotated ? mRect.right - mRect.left : mRect.bottom - mRect.top;
}

void TProxyTexture::Draw(const TDrawState& state) {
    if (!mSource) return;
    TDrawState copy;
    copy.Copy(state);
    if (state.flags & TDrawState::kUseSourceRect) {
        if (mRotated) {
            std::swap(copy.sourceRect.left, copy.sourceRect.top);
            std::swap(copy.sourceRect.right, copy.sourceRect.bottom);
        }
        copy.sourceRect.left += mRect.left;
        copy.sourceRect.right += mRect.left;
        copy.sourceRect.top += mRect.top;
        copy.sourceRect.bottom += mRect.top;
    } else {
        copy.sourceRect = mRect;
    }
    copy.flags |= TDrawState::kUseSourceRect;
    if (mRotated) copy.flags |= TDrawState::kQuarterTurned;
    mSource->Draw(copy);
}

void TProxyTexture::GetQuadCorners(const TDrawState& state, TVec2 corners[4], TVec2* coordinates) {
    if (!mRotated) {
        TTexture::GetQuadCorners(state, corners, coordinates);
        return;
    }
    TDrawState turned = state;
    turned.flags |= TDrawState::kQuarterTurned;
    TTexture::GetQuadCorners(turned, corners, coordinates);
}

bool TProxyTexture::GetUVRect(TUVRect& rect, bool& rotated) {
    rect = mUVRect;
    rotated = mRotated;
    return true;
}

} // namespace TS50
