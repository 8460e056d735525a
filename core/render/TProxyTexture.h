#pragma once

#include "core/render/TTexture.h"

#include <memory>

namespace TS50 {

// A sub-rectangle of a surface texture, possibly stored a quarter turn counter-clockwise: atlas
// entries and animation frames. It draws through its source and has no pixels of its own.
class TProxyTexture : public TTexture {
public:
    static const void* GetTypeTag();

    // A proxy of the rectangle of a surface texture, cached under the name (and its short names).
    // Empty when the source is empty or not a surface texture.
    static std::shared_ptr<TProxyTexture> Create(const str& name, const std::shared_ptr<TTexture>& source,
                                                 const TRect& rect, bool rotated);

    const char* GetClassName() const override { return "TProxyTexture"; }
    bool IsA(TClassId id) const override { return id == &TProxyTexture::GetTypeTag || TTexture::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    bool DoLoad() override { return false; }
    void Draw(const TDrawState& state) override;
    void CopyTo(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
    bool Lock(uint32_t*&, int&, TLockMode) override { return false; }
    void Unlock() override {}
    // The rectangle's size, swapped when it is stored turned.
    int GetWidth() override;
    int GetHeight() override;
    str GetSourceName() override { return mName; }
    bool IsSlow() override { return mSource && mSource->IsSlow(); }
    bool IsRenderTarget() override { return mSource && mSource->IsRenderTarget(); }
    bool HasAlpha() override { return mSource && mSource->HasAlpha(); }
    void Clear() override {}
    bool Save(const str&, float) override { return false; }
    void GetQuadCorners(const TDrawState& state, TVec2 corners[4], TVec2* coordinates) override;
    bool IsRotated() override { return mRotated; }
    bool IsNoRotate() override { return mNoRotate; }
    bool GetUVRect(TUVRect& rect, bool& rotated) override;

    virtual void GetSurfaceSize(int& width, int& height) { width = height = 0; }
    virtual void OnLoaded() {}

    // The texture that owns the pixels.
    const std::shared_ptr<TTexture>& GetSource() const { return mSource; }
    const TRect& GetRect() const { return mRect; }

private:
    std::shared_ptr<TTexture> mSource;
    TUVRect mUVRect;
    TRect mRect;
    bool mRotated = false;
    bool mNoRotate = false;
    str mName;
};

} // namespace TS50
