#pragma once

#include "game/ui/KPopUpMessage.h"

#include <memory>

namespace TS50 {

class KShadow;

// The tutorial's message pop-up: its picture and, when asked for, the full-screen dimming behind
// it, placed by the draw specification "shadow_" followed by the pop-up's name.
class KPopUpTutorial : public KPopUpMessage {
public:
    KPopUpTutorial(const str& image, bool withShadow, int32_t lifetime);
    ~KPopUpTutorial() override;

    // The picture at layer 0 and, with the shadow flag, the shadow at layer -1.
    void Show() override;

    bool HasShadowFlag() const { return m_withShadow; }
    // Empty until shown, and without the shadow flag.
    const std::shared_ptr<KShadow>& GetShadow() const { return m_shadow; }

private:
    bool m_withShadow;
    std::shared_ptr<KShadow> m_shadow;
};

} // namespace TS50
