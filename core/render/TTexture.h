#pragma once

#include "core/asset/TAsset.h"
#include "core/base/TRect.h"
#include "core/base/TVec2.h"
#include "core/base/str.h"
#include "core/render/TLockMode.h"
#include "core/render/TTextureKind.h"
#include "core/render/TUVRect.h"

#include <cstdint>
#include <memory>

namespace TS50 {

struct TDrawState;

// Every image the engine draws: a texture asset found by name. A name is a file path, optionally
// followed by "?" and comma-separated options ("slow", "simple", "norotate", "noalpha", "alpha",
// "mipmap", "mask=file", "noqueue"); options are tested as substrings of the option text, and two
// names that differ in their options are two textures. Pixels are 32-bit words with the bytes blue,
// green, red, alpha; pitches count pixels.
class TTexture : public TAsset {
public:
    // The lock modes, as TTexture::kLock...
    using enum TLockMode;

    static const void* GetTypeTag();

    const char* GetClassName() const override { return "TTexture"; }
    bool IsA(TClassId id) const override { return id == &TTexture::GetTypeTag || TAsset::IsA(id); }
    bool IsKindOf(TClassId id) const override { return IsA(id); }

    // Draws the texture as one quad with the state.
    virtual void Draw(const TDrawState& state) = 0;
    // Draws at (x, y) with a uniform scale and a rotation (radians), inside the renderer's 2D mode only.
    virtual void DrawAt(float x, float y, float alpha, float scale, float angle, int flags);
    // Copies a rectangle of pixels (the whole image when null) into another texture at (x, y).
    virtual void CopyTo(int x, int y, const TRect* source, const std::shared_ptr<TTexture>& destination) = 0;
    // Gives access to the pixels; true on success. Unlock ends it.
    virtual bool Lock(uint32_t*& pixels, int& pitch, TLockMode mode) = 0;
    virtual void Unlock() = 0;
    virtual bool IsLocked() { return false; }
    // 0 for a texture whose load failed.
    virtual int GetWidth() = 0;
    virtual int GetHeight() = 0;
    // The name the texture was made from, options included.
    virtual str GetSourceName() = 0;
    // Pixels kept in system memory only: such a texture is never drawn.
    virtual bool IsSlow() = 0;
    virtual bool IsRenderTarget() = 0;
    virtual bool HasAlpha() = 0;
    // Sets every pixel to transparent black.
    virtual void Clear() = 0;
    // Writes the pixels to a ".jpg" or ".png" file; quality 0..1 is used by JPEG.
    virtual bool Save(const str& file, float quality) = 0;
    // The quad's four corners (transformed) and, when asked for, its two texture-coordinate corners.
    virtual void GetQuadCorners(const TDrawState& state, TVec2 corners[4], TVec2* coordinates);
    // The image lies turned a quarter in the surface that owns its pixels.
    virtual bool IsRotated() { return false; }
    // An atlas must keep the image upright.
    virtual bool IsNoRotate() { return false; }
    // Which part of the owning surface holds the image; false when it is the whole surface.
    virtual bool GetUVRect(TUVRect& rect, bool& rotated) = 0;

    // The texture cached under exactly this name, else a new surface texture whose load is queued.
    // Empty when no image file is found. Never waits for the pixels.
    static std::shared_ptr<TTexture> Get(const str& name);
    // A texture whose alpha comes from the red channel of a mask image. Empty when either file is missing.
    static std::shared_ptr<TTexture> GetWithMask(const str& image, const str& mask);
    // The texture cached under the name; never creates or loads.
    static std::shared_ptr<TTexture> Find(const str& name);
    // A new blank texture of the kind, cleared, registered under a generated name.
    static std::shared_ptr<TTexture> CreateEmpty(int width, int height, bool alpha, TTextureKind kind);
    // Mirroring swaps corners inside the quad for every texture (the "noflipcenter" setting).
    static void SetNoFlipCenter();
    static bool IsNoFlipCenter();
    // For tests: back to mirroring around the origin.
    static void ResetNoFlipCenter();
};

// The largest side a texture that is not slow may have.
int GetMaxTextureSize();

// The asset as a texture, or empty when it is none.
std::shared_ptr<TTexture> CastToTexture(const std::shared_ptr<TAsset>& asset);

} // namespace TS50
