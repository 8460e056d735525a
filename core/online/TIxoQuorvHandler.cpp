/*
 * Forwards assignments, reads and questions to a THostLink that Link looks up anew for each call.
 * With no link, an assignment counts as not consumed and a question is answered with no.
 */
#include "core/online/TIxoQuorvHandler.h"

#include "core/online/THostLink.h"

namespace TS50 {

THostLink* TIxoQuorvHandler::Link() const {
    // The weak pointer watches the slot, not the THostLink itself, so a live slot that holds null
    // also counts as no link.
    const std::shared_ptr<THostLink*> link = m_link.lock();
    return link ? *link : nullptr;
}

bool TIxoQuorvHandler::OnStateSet(const str& key, const str& value) {
    THostLink* link = Link();
    return link && link->OnStateSet(key, value);
}

str TIxoQuorvHandler::FilterState(const str& key, const str& value) {
    THostLink* link = Link();
    return link ? link->FilterState(key, value) : value;
}

bool TIxoQuorvHandler::QueryRestartMode() {
    THostLink* link = Link();
    return link && link->QueryRestartMode();
}

bool TIxoQuorvHandler::QueryJumpToMenu() {
    THostLink* link = Link();
    return link && link->QueryJumpToMenu();
}

bool TIxoQuorvHandler::QueryMuteGame() {
    THostLink* link = Link();
    return link && link->QueryMuteGame();
}

bool TIxoQuorvHandler::QueryPauseGame() {
    THostLink* link = Link();
    return link && link->QueryPauseGame();
}

} // namespace TS50
