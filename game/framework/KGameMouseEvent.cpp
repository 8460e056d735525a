/*
 * Passes a mouse event to the root's handler for its kind, looking the root up at the time of
 * applying, so a replayed event reaches the current tree. A leave hands on no point; unlisted
 * kinds are ignored.
 */
#include "game/framework/KGameMouseEvent.h"

#include "game/framework/KGameLogic.h"

namespace TS50 {

void KGameMouseEvent::Apply() {
    const std::shared_ptr<KGameLogic> root = KGameLogic::GetInstance();
    switch (GetKind()) {
    case kMouseDown:
        root->DispatchMouseDown(m_x, m_y);
        break;
    case kMouseUp:
        root->DispatchMouseUp(m_x, m_y);
        break;
    case kMouseMove:
        root->DispatchMouseMove(m_x, m_y);
        break;
    case kMouseRightDown:
        root->DispatchRightDown(m_x, m_y);
        break;
    case kMouseRightUp:
        root->DispatchRightUp(m_x, m_y);
        break;
    case kMouseLeave:
        root->DispatchMouseLeave();
        break;
    default:
        break;
    }
}

} // namespace TS50
