#pragma once

#include "core/base/str.h"
#include "core/sprite/TAnimationFrame.h"

#include <map>
#include <memory>
#include <vector>

namespace TS50 {

class TAsset;
class TKeyFramedAnimation;
class TTexture;

// Everything an animated texture knows: what its file said (names, sheet image, frames, timelines)
// and what loading made of it (the sheet and one texture per frame).
struct TAnimatedTextureData {
    str name;      // name given in the file
    str source;    // source text given in the file (kept, not used)
    str assetName; // the name the texture was created with, options included
    str image;     // sheet image file; after loading the asset name's options are appended
    str mask;      // mask image file, empty for none
    str folder;    // the asset name's folder with its separator, prefix for image and mask
    str script;    // old-format script text, kept and not run
    int maxWidth = 0;
    int maxHeight = 0;
    int currentFrame = 0; // -1 for none
    // The file's image description; kept, not used for drawing.
    int imageRegX = 0, imageRegY = 0, imageWidth = 0, imageHeight = 0;
    std::vector<TAnimationFrame> frames;
    std::vector<std::shared_ptr<TTexture>> frameTextures; // in frame order
    bool sheetHasAlpha = false;                           // for when the sheet is gone
    bool noRotate = false;                                // "norotate"
    bool keepSurface = false;                             // "keepsurface"
    bool borrowsFrames = false; // the frame textures were registered already (an atlas's)
    // The atlas that binds the frames (weak: the atlas holds the animations it packed). The link
    // and the sheet are read and written through the texture, under its lock.
    std::weak_ptr<TAsset> atlasLink;
    std::shared_ptr<TTexture> sheet;
    std::map<str, std::shared_ptr<TKeyFramedAnimation>> animations;

    int GetFrameCount() const { return static_cast<int>(frames.size()); }
    bool IsValidFrame(int index) const { return index >= 0 && index < GetFrameCount(); }
};

} // namespace TS50
