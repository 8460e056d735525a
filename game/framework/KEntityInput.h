#pragma once

#include "game/framework/KEntityUpdate.h"

namespace TS50 {

// An updated entity that takes mouse and key input. Each dispatch offers the event to the
// entity's own handler first and then to its children, top layer first and, within a layer,
// the last added first, and stops at the first that takes it. The left button and moves reach
// an entity only in the run states that allow them; a refusing entity hides the event from its
// whole subtree. Coordinates are game pixels; key codes are the engine's, passed unchanged.
class KEntityInput : public KEntityUpdate {
public:
    KEntityInput();
    KEntityInput(const str& name, int32_t layer, bool visible, const TVec2& position,
                 std::weak_ptr<KEntityDisplay> parent);
    ~KEntityInput() override;

    // The handlers answer whether they took the event; the base takes nothing.
    virtual bool OnMouseDown(int x, int y);
    virtual bool OnMouseUp(int x, int y);
    virtual bool OnMouseMove(int x, int y);
    virtual bool OnKeyDown(int key);
    virtual bool OnKeyUp(int key);
    virtual bool OnRightMouseDown(int x, int y);
    virtual bool OnRightMouseUp(int x, int y);
    virtual bool DispatchMouseMove(int x, int y);
    virtual bool DispatchMouseDown(int x, int y);
    virtual bool DispatchMouseUp(int x, int y);
    virtual bool DispatchRightDown(int x, int y);
    virtual bool DispatchRightUp(int x, int y);
    // The pointer left the game: clears the hover flag of the first flagged entity found (this
    // one before its children).
    virtual bool DispatchMouseLeave();
    virtual bool DispatchKeyDown(int key);
    virtual bool DispatchKeyUp(int key);
    // The pointer has moved on to another entity.
    virtual void OnMouseOut();

    KEntityInput* AsInput() override { return this; }

    std::shared_ptr<KEntityInput> GetSharedThis();
    bool IsHovered() const { return m_hovered; }
    void SetHovered(bool hovered) { m_hovered = hovered; }
    // Marks the objects the tutorial lets the player click, with the tutorial's value for them
    // (the step it belongs to; 0 when any).
    bool IsTutorialClickable() const { return m_tutorialClickable; }
    void SetTutorialClickable(bool clickable) { m_tutorialClickable = clickable; }
    int GetTutorialStep() const { return m_tutorialStep; }
    void SetTutorialStep(int step) { m_tutorialStep = step; }

private:
    // Offers an event to the input children, top first, until one takes it.
    template <class Offer> bool OfferToChildren(Offer offer);
    template <class Offer> bool OfferPointerToChildren(Offer offer);

    bool m_hovered = false;
    bool m_tutorialClickable = false;
    int m_tutorialStep = 0;
};

} // namespace TS50
