#pragma once

#include "core/base/TVec4.h"
#include "core/base/str.h"

#include <memory>

namespace TS50 {

class KEntityDisplay;
class KGameTextSprite;

// Text sprites made in one call; each is registered with the resource-building listener, so
// that its text can be laid out again when resources come back.

// The text as given.
std::shared_ptr<KGameTextSprite> CreateTextSpriteFull(const str& text, const str& font, int size,
                                                      int layoutFlags, bool shadow, int shadowOffset,
                                                      int left, int top, int right, int bottom,
                                                      const TVec4& colour, const TVec4& shadowColour);
// The string table's text for the key, or the key itself when the table has no such label.
std::shared_ptr<KGameTextSprite> CreateTextSprite(const str& key, const str& font, int size, int layoutFlags,
                                                  bool shadow, int shadowOffset, int left, int top, int right,
                                                  int bottom, const TVec4& colour, const TVec4& shadowColour);
// Sets the text of the text sprite of that name below the parent (at any depth); anything else
// of that name, or nothing, is left alone.
void SetChildText(const str& name, const str& text, const std::shared_ptr<KEntityDisplay>& parent);

} // namespace TS50
