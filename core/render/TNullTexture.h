/*
 * Stands in for a real texture so that code can call the usual methods without testing for null:
 * drawing, copying and clearing do nothing, while loading, locking and saving report failure.
 */
#pragma once

#include "core/render/TTexture.h"

#include <memory>

namespace TS50 {

// The "no texture" object: draws nothing, has no pixels, size 0.
class TNullTexture : public TTexture {
public:
    static const void* GetTypeTag();
    // The one instance, made on first use and never released.
    static const std::shared_ptr<TNullTexture>& GetInstance();

    const char* GetClassName() const override { return "TNullTexture"; }
    // A class is named by the address of its GetTypeTag function, which is compared but not
    // called; other ids are left to the base class.
    bool IsA(TClassId id) const override { return id == &TNullTexture::GetTypeTag || TTexture::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }
    bool DoLoad() override { return false; }
    void Draw(const TDrawState&) override {}
    void CopyTo(int, int, const TRect*, const std::shared_ptr<TTexture>&) override {}
    // The output arguments are left as they were, so pixels and pitch may be used only after a
    // true result.
    bool Lock(uint32_t*&, int&, TLockMode) override { return false; }
    void Unlock() override {}
    int GetWidth() override { return 0; }
    int GetHeight() override { return 0; }
    str GetSourceName() override { return str(""); }
    bool IsSlow() override { return false; }
    bool IsRenderTarget() override { return false; }
    bool HasAlpha() override { return false; }
    void Clear() override {}
    bool Save(const str&, float) override { return false; }
    bool IsNoRotate() override { return true; }
    bool GetUVRect(TUVRect&, bool&) override { return false; }
};

} // namespace TS50
