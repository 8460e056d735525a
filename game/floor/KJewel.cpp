/*
 * Builds a jewel's picture as a child sprite, choosing the image when CreateVisual runs, not at
 * construction.
 */
#include "game/floor/KJewel.h"

#include "game/progress/ScriptGlobals.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

namespace TS50 {

KJewel::KJewel(int colour, int jewelType) : m_colour(colour), m_jewelType(jewelType) {}

KJewel::~KJewel() = default;

// Type comes before colour, the reverse of the constructor: venue 2, type 3, colour 1 gives
// "elements/venues/venue2/jewels/3/1".
str KJewel::ImageName(int venue, int jewelType, int colour) {
    return str::Printf("elements/venues/venue%d/jewels/%d/%d", venue, jewelType, colour);
}

void KJewel::CreateVisual() {
    if (std::shared_ptr<KGameSprite> sprite = CreateSprite(ImageName(CurrentVenue(), m_jewelType, m_colour)))
        AddChild(sprite, 0);
}

} // namespace TS50
