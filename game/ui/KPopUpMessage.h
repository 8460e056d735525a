#pragma once

#include "game/ui/KPopUp.h"

#include <functional>
#include <memory>

namespace TS50 {

class KGameSprite;

// A pop-up showing one picture. When its lifetime runs out it runs its callback instead of going
// by itself, so the callback decides what happens; without a callback it stays.
class KPopUpMessage : public KPopUp {
public:
    // The picture is made from the library's image of that name, not yet shown.
    KPopUpMessage(const str& image, int32_t lifetime);
    ~KPopUpMessage() override;

    void SetCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    void OnLifetimeEnd() override;
    // Attaches the picture at layer 0.
    virtual void Show();

    const std::shared_ptr<KGameSprite>& GetBackground() const { return m_background; }

private:
    std::shared_ptr<KGameSprite> m_background;
    std::function<void()> m_callback;
};

} // namespace TS50
