#include "game/progress/KShopDrag.h"

#include <utility>

namespace TS50 {

namespace {

struct sShopDrag {
    int item = KShopDrag::kNothing;
    std::function<void()> cancel;
    std::function<void()> drop;
};

sShopDrag& State() {
    static sShopDrag state;
    return state;
}

// The shop's step, then the item is gone whatever the step did; a copy, so that the step may bind
// anew while it runs.
void EndDrag(std::function<void()> step) {
    if (step) step();
    State().item = KShopDrag::kNothing;
}

} // namespace

int KShopDrag::GetDraggedItem() {
    return State().item;
}

void KShopDrag::SetDraggedItem(int item) {
    State().item = item;
}

void KShopDrag::BindShop(std::function<void()> cancel, std::function<void()> drop) {
    State().cancel = std::move(cancel);
    State().drop = std::move(drop);
}

void KShopDrag::CancelDrag() {
    EndDrag(State().cancel);
}

void KShopDrag::DropDraggedItem() {
    EndDrag(State().drop);
}

void KShopDrag::Reset() {
    State() = sShopDrag();
}

} // namespace TS50
