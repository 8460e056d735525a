/*
 * Extends the picture pop-up's Show with an optional shadow, made only at that moment and layered
 * below the picture.
 */
#include "game/ui/KPopUpTutorial.h"

#include "game/floor/KShadow.h"

namespace TS50 {

KPopUpTutorial::KPopUpTutorial(const str& image, bool withShadow, int32_t lifetime)
    : KPopUpMessage(image, lifetime), m_withShadow(withShadow) {}

KPopUpTutorial::~KPopUpTutorial() = default;

void KPopUpTutorial::Show() {
    KPopUpMessage::Show();
    if (!m_withShadow) return;
    m_shadow = std::make_shared<KShadow>();
    AddChild(m_shadow, -1);
    // The name is read here, so it has to be set before Show.
    m_shadow->ApplyDrawSpec(str("shadow_") + GetName());
}

} // namespace TS50
