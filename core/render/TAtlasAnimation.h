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
    // The frames as the animation's own load read them, and the frame's rectangle in the sheet
    // (all 0 when the index is out of range). The build asks after that load and gets its answer
    // at once: these never wait for the atlas, as the animation's frame accessors do once linked.
    virtual int GetSheetFrameCount() = 0;
    virtual TRect GetSheetFrameRect(int index) = 0;
    // Links the animation to the atlas that binds its frames; set before the atlas is closed.
    // Until that atlas is built, using the frames waits for it; while it lives, it releases and
    // restores the device resources. The link is weak: the atlas keeps the animations it packed.
    virtual void SetAtlasLink(const std::shared_ptr<TAsset>& atlas) = 0;
    virtual std::shared_ptr<TTexture> GetSheet() = 0;
    // Forgets the sheet once its pixels live in the atlas.
    virtual void DropSheet() = 0;
    // True when the frames are borrowed from another animation.
    virtual bool BorrowsFrames() = 0;
    // Binds every frame k to the texture registered as "<name without options>[k]".
    virtual void BuildFrameNames() = 0;
};

} // namespace TS50
