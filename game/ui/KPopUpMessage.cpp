/*
 * Makes the picture at construction but attaches it only in Show, and replaces the inherited
 * self-removal with a call to the stored callback.
 */
#include "game/ui/KPopUpMessage.h"

#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

namespace TS50 {

KPopUpMessage::KPopUpMessage(const str& image, int32_t lifetime)
    : KPopUp(lifetime), m_background(CreateSprite(image)) {}

KPopUpMessage::~KPopUpMessage() = default;

void KPopUpMessage::OnLifetimeEnd() {
    if (m_callback) m_callback();
}

void KPopUpMessage::Show() {
    if (m_background) AddChild(m_background, 0);
}

} // namespace TS50
