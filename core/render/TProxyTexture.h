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
    str GetSourceName() override { return m_name; }
    bool IsSlow() override { return m_source && m_source->IsSlow(); }
    bool IsRenderTarget() override { return m_source && m_source->IsRenderTarget(); }
    bool HasAlpha() override { return m_source && m_source->HasAlpha(); }
    void Clear() override {}
    bool Save(const str&, float) override { return false; }
    void GetQuadCorners(const TDrawState& state, TVec2 corners[4], TVec2* coordinates) override;
    bool IsRotated() override { return m_rotated; }
    bool IsNoRotate() override { return m_noRotate; }
    bool GetUVRect(TUVRect& rect, bool& rotated) override;

    virtual void GetSurfaceSize(int& width, int& height) { width = height = 0; }
    virtual void OnLoaded() {}

    // The texture that owns the pixels.
    const std::shared_ptr<TTexture>& GetSource() const { return m_source; }
    const TRect& GetRect() const { return m_rect; }

private:
    std::shared_ptr<TTexture> m_source;
    TUVRect m_uVRect;
    TRect m_rect;
    bool m_rotated = false;
    bool m_noRotate = false;
    str m_name;
};

} // namespace TS50
