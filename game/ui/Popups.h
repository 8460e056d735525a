#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"

#include <functional>
#include <memory>

namespace TS50 {

class KEntityDisplay;
class KEntityInput;

// The game's two standard popups: a background, a body text and one "ok" button, or two buttons
// "yes" and "no", placed by draw specifications, optionally over the full-screen shadow. The
// popup is added to the parent at the layer and placed at the position; a parent that no longer
// exists gets nothing. The buttons run the given functions when clicked.

// The text is shown as given.
std::shared_ptr<KEntityInput> ShowOkPopup(const str& text, int layer, bool shadow,
                                          std::function<void()> callback,
                                          std::weak_ptr<KEntityDisplay> parent, const TVec2& position);
// The key is looked up in the string table.
std::shared_ptr<KEntityInput> ShowYesNoPopup(const str& key, int layer, bool shadow,
                                             std::function<void()> yes, std::function<void()> no,
                                             std::weak_ptr<KEntityDisplay> parent, const TVec2& position);

} // namespace TS50
