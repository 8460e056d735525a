#pragma once

#include "core/system/TGameStateHandler.h"

#include <memory>

namespace TS50 {

class THostLink;

// The portal game-state handler: hands every change, read and question of the game-state table to
// the host link (THostLink). Once the link is gone it passes everything on unchanged.
class TIxoQuorvHandler : public TGameStateHandler {
public:
    explicit TIxoQuorvHandler(std::weak_ptr<THostLink*> link) : m_link(std::move(link)) {}

    bool OnStateSet(const str& key, const str& value) override;
    str FilterState(const str& key, const str& value) override;
    bool QueryRestartMode() override;
    bool QueryJumpToMenu() override;
    bool QueryMuteGame() override;
    bool QueryPauseGame() override;

private:
    THostLink* Link() const;

    std::weak_ptr<THostLink*> m_link;
};

} // namespace TS50
