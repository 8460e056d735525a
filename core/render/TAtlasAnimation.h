#pragma once

#include "core/base/TRect.h"
#include "core/base/str.h"

#include <memory>

namespace TS50 {

class TAsset;
class TTexture;

// What a texture atlas needs of an animated texture: frames cut from one sheet texture. The
// animated texture implements it; the atlas finds animations through TAtlasAnimationSource.
class TAtlasAnimation {
public:
    virtual ~TAtlasAnimation() = default;

    // The animation as an asset: its load state and its load.
    virtual TAsset& GetAnimationAsset() = 0;
    // The name it was found by, options included ("norotate", "keepsurface" are read from it).
    virtual str GetAnimationName() = 0;
    virtual int GetFrameCount() = 0;
    // The frame's rectangle in the sheet; all 0 when the index is out of range.
    virtual TRect GetFrameRect(int index) = 0;
    virtual std::shared_ptr<TTexture> GetSheet() = 0;
    // Forgets the sheet once its pixels live in the atlas.
    virtual void DropSheet() = 0;
    // True when the frames are borrowed from another animation.
    virtual bool BorrowsFrames() = 0;
    // Binds every frame k to the texture registered as "<name without options>[k]".
    virtual void BuildFrameNames() = 0;
};

} // namespace TS50
