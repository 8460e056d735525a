#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"

#include <functional>
#include <memory>

namespace TS50 {

class KEntityDisplay;
class KFxSprite;

// Effect entities made in one call.

// An effect entity for the effect path at the position, not attached.
std::shared_ptr<KFxSprite> CreateFxSprite(const str& path, bool pooled, const TVec2& position);
// The same, added to the parent at the layer when attach is set; with a delay of 0 or more the
// parent (an updated entity) runs the callback after that much of its own time, or without a
// callback takes the effect out again. A parent that is not an updated entity schedules nothing.
std::shared_ptr<KFxSprite> CreateFxSpriteTimed(const str& path, int delay, bool attach, int layer,
                                               bool pooled, const std::shared_ptr<KEntityDisplay>& parent,
                                               const TVec2& position, std::function<void()> callback);

} // namespace TS50
