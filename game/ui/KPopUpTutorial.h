#pragma once

#include "game/ui/KPopUpMessage.h"

namespace TS50 {

class KShadow;

// A tutorial's message pop-up: the picture, and optionally the full-screen dimming behind it,
// placed by the draw specification "shadow_" followed by the pop-up's name.
class KPopUpTutorial : public KPopUpMessage {
public:
    KPopUpTutorial(const str& image, bool withShadow, int32_t lifetime);
    ~KPopUpTutorial() override;

    // The picture, then the shadow behind it when the pop-up has one.
    void Show() override;

    bool HasShadowFlag() const { return m_withShadow; }
    // Empty until shown with the shadow flag.
    const std::shared_ptr<KShadow>& GetShadow() const { return m_shadow; }

private:
    bool m_withShadow;
    std::shared_ptr<KShadow> m_shadow;
};

} // namespace TS50
