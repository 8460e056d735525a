/*
 * Passes a key event to whichever root is registered when it is applied; other kinds do nothing.
 */
#include "game/framework/KGameKeyEvent.h"

#include "game/framework/KGameLogic.h"

namespace TS50 {

void KGameKeyEvent::Apply() {
    const std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
    if (GetKind() == kKeyDown)
        root->DispatchKeyDown(m_key);
    else if (GetKind() == kKeyUp)
        root->DispatchKeyUp(m_key);
}

} // namespace TS50
