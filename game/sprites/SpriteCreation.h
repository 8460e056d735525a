#pragma once

#include "core/base/str.h"

#include <memory>

namespace TS50 {

class KGameAnimatedSprite;
class KGameSprite;

// Sprite entities made in one call from the names of the game's asset library. What they make
// has no parent until the caller adds it.

// A sprite of the image of that name; when the library has no such image, a frame of a sprite
// sheet (CreateSpriteFromSheet). An empty name gives a sprite without a picture; a name that
// names nothing gives empty.
std::shared_ptr<KGameSprite> CreateSprite(const str& name);
// "sheet/frame": frame of sheet, else frame of the sheet named by the whole path.
std::shared_ptr<KGameSprite> CreateSpriteFromSheet(const str& path);
// A sprite showing the frame, placed at (-512, -384); when the sheet lacks the frame, the whole
// sheet (CreateSpriteFromMapLayout). Empty when the library has no such sheet.
std::shared_ptr<KGameSprite> CreateSpriteFromMapFrame(const str& sheet, const str& frame);
// A group at (-512, -384) holding one sprite per frame, in the sheet's order. Empty without a
// sheet.
std::shared_ptr<KGameSprite> CreateSpriteFromMapLayout(const str& sheet);
// A sprite showing frame number index (from 1) of the sheet, or the sheet's image under the
// default draw state for an index outside the frames. Empty without a sheet.
std::shared_ptr<KGameSprite> CreateSpriteFromMap(const str& sheet, int index);
// An animated sprite of the library's animation of that name, not started; without a name or for
// a name that is no animation, one without animation.
std::shared_ptr<KGameAnimatedSprite> CreateAnimatedSprite(const str& name);

} // namespace TS50
