#pragma once

#include "core/window/TButtonMask.h"
#include "core/window/TLayeredWindow.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace TS50 {

class TLuaFunction;
class TSound;
class TTexture;

// The button widget: a layered window with one layer of pictures per state. It tracks the
// mouse (normal, pressed, hover), plays its sounds, ignores clicks on dark parts of its mask
// picture, toggles or joins a radio group, posts its press and close messages and runs its
// command. Main thread only.
class TButton : public TLayeredWindow {
public:
    // Button types ("type" key).
    static constexpr int kPush = 0;
    static constexpr int kToggle = 1;
    static constexpr int kRadio = 2;
    // Button states; kClicked is the pseudo-state a click announces.
    static constexpr int kNormal = 0;
    static constexpr int kPressed = 1;
    static constexpr int kHover = 2;
    static constexpr int kClicked = 3;
    // Sound slots.
    static constexpr int kNormalSound = 0;
    static constexpr int kClickSound = 1;
    static constexpr int kHoverSound = 2;

    // A command run when the button is pressed.
    class Action {
    public:
        virtual ~Action() = default;
        virtual void Run(TButton* button) = 0;
    };

    // A command held as a Lua function and run by the GUI script.
    class LuaAction : public Action {
    public:
        // Takes ownership of the function.
        explicit LuaAction(TLuaFunction* function);
        ~LuaAction() override;
        void Run(TButton* button) override;
        TLuaFunction* GetFunction() const { return m_function; }

    private:
        TLuaFunction* m_function;
    };

    TButton();
    ~TButton() override;

    // The factory of window type "Button" and this class's type tag.
    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    bool OnActivate() override;
    void Init(const TWindowStyle& style) override;
    void PostChildrenInit(const TWindowStyle& style) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnMouseUp(const TPoint& point) override;
    bool OnMouseMove(const TPoint& point) override;
    bool OnMouseLeave() override;
    // A full click: sound, press, toggling. False when the click ended the button's part in it.
    virtual bool Click();
    // Plays the state's sound and shows the state's layer.
    virtual void OnStateChange(int newState, int oldState);
    virtual void SetState(int state);

    int GetType() const { return m_type; }
    void SetType(int type);
    int GetState() const { return m_state; }
    bool IsOn() const { return m_on; }
    void Toggle();
    // Switching a radio button on switches the others of its group off.
    void SetToggleState(bool on);
    // Takes ownership; deletes the previous action.
    void SetAction(Action* action);
    Action* GetAction() const { return m_action; }
    void SetSound(int index, const str& name);
    const std::shared_ptr<TSound>& GetSound(int index) const { return m_sounds[index]; }
    // Copies the texture's pixels as the hit mask; nothing changes when it cannot be read.
    void SetMask(const std::shared_ptr<TTexture>& texture);
    TButtonMask& GetMask() { return m_mask; }
    // The text of the descendant named "label" when it is a text window.
    void SetLabel(const str& text);
    str GetLabel();
    const str& GetTooltip() const { return m_tooltip; }
    // Posts the close and press messages and runs the action; true when the press was taken
    // over (the button left the screen, or its action owns what follows).
    bool Press();
    // True when the point (button coordinates) misses the button or lands on a dark mask
    // pixel; then the mouse has left the button.
    bool IsMaskedOut(const TPoint& point);

private:
    void PlaySound(int index);
    // True while the screen window's tree holds the window.
    static bool IsOnScreen(const TWindow* window);

    int m_type = kPush;
    int m_state = kNormal;
    bool m_on = false;
    Action* m_action = nullptr;
    std::shared_ptr<TSound> m_sounds[3];
    str m_tooltip;
    TButtonMask m_mask;
};

} // namespace TS50
