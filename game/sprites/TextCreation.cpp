/*
 * Builds text sprites ready for use and changes the text of existing ones by name.
 * CreateTextSprite turns a string table key into text and passes it to CreateTextSpriteFull, which
 * constructs and registers the sprite. After that only the finished text is kept, so laying out
 * again does not look the key up a second time.
 */
#include "game/sprites/TextCreation.h"

#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "game/sprites/KGameTextSprite.h"

namespace TS50 {

std::shared_ptr<KGameTextSprite> CreateTextSpriteFull(const str& text, const str& font, int size,
                                                      int layoutFlags, bool shadow, int shadowOffset,
                                                      int left, int top, int right, int bottom,
                                                      const TVec4& colour, const TVec4& shadowColour) {
    auto sprite = std::make_shared<KGameTextSprite>(text, font, size, layoutFlags, shadow, shadowOffset, left,
                                                    top, right, bottom, colour, shadowColour);
    // Registration is a separate step after construction; the sprite takes itself off the listener
    // in its destructor, so the caller has nothing to undo.
    sprite->Register();
    return sprite;
}

std::shared_ptr<KGameTextSprite> CreateTextSprite(const str& key, const str& font, int size, int layoutFlags,
                                                  bool shadow, int shadowOffset, int left, int top, int right,
                                                  int bottom, const TVec4& colour,
                                                  const TVec4& shadowColour) {
    // The key is the fallback for each way the lookup can fail: no platform yet, no string table,
    // or no entry in it. An unknown key thus shows up on screen as itself.
    str text = key;
    TPlatform* platform = TPlatform::PeekInstance();
    if (TStringTable* table = platform ? platform->GetStringTable() : nullptr)
        if (table->HasString(key)) text = table->GetString(key);
    return CreateTextSpriteFull(text, font, size, layoutFlags, shadow, shadowOffset, left, top, right, bottom,
                                colour, shadowColour);
}

void SetChildText(const str& name, const str& text, const std::shared_ptr<KEntityDisplay>& parent) {
    if (!parent) return;
    // The cast skips a child that is not a text sprite. The text is used as given and not looked
    // up as a key, and the sprite lays out again only if it differs.
    if (auto sprite = std::dynamic_pointer_cast<KGameTextSprite>(parent->FindChild(name, -1)))
        sprite->SetText(text);
}

} // namespace TS50
