#pragma once

#include "core/base/str.h"
#include "game/ui/KPopUp.h"

#include <functional>
#include <memory>

namespace TS50 {

class KGameSprite;

// A pop-up showing one picture, with a callback that its lifetime's end runs instead of removing
// it: the callback decides what happens, and without one the pop-up stays. It takes no clicks
// itself (its buttons are children of their own).
class KPopUpMessage : public KPopUp {
public:
    KPopUpMessage(const str& image, int32_t lifetime);
    ~KPopUpMessage() override;

    // Replaces any earlier callback.
    void SetCallback(std::function<void()> callback) { m_callback = std::move(callback); }
    // Attaches the picture.
    virtual void Show();

    void OnLifetimeEnd() override;
    bool OnMouseDown(int x, int y) override;

    // Empty when the library has no picture of that name.
    const std::shared_ptr<KGameSprite>& GetBackground() const { return m_background; }

private:
    std::shared_ptr<KGameSprite> m_background;
    std::function<void()> m_callback;
};

} // namespace TS50
