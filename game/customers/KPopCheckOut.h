#pragma once

#include "game/framework/KEntityInput.h"

#include <functional>
#include <memory>
#include <vector>

namespace TS50 {

// The record a customer keeps for its checkout: the jewels it asked for in its visit, in order,
// each with its preference from the level file, and the customer's checkout handler. Nothing
// draws it or runs the handler; it is never attached.
class KPopCheckOut : public KEntityInput {
public:
    struct jewelSelect {
        int jewel = 0;
        int preference = 0;
    };

    explicit KPopCheckOut(std::function<void()> callback);
    ~KPopCheckOut() override;

    void AddJewel(int jewel, int preference);
    const std::vector<std::shared_ptr<jewelSelect>>& GetChoices() const { return m_choices; }

private:
    std::vector<std::shared_ptr<jewelSelect>> m_choices;
    std::function<void()> m_callback;
};

} // namespace TS50
