/*
 * Runs a button window that shows one of up to four image layers according to its type, state and
 * on/off value. The mouse handlers change the state through SetState, which leaves the layer and
 * the sounds to OnStateChange. Releasing a pressed button goes through Click, for the sound and
 * the toggling, to Press, which posts the messages and runs the action. That action may take the
 * button off the screen, so Press and Click return whether the caller may carry on, with opposite
 * meanings: Press answers true when the button has gone, Click answers false when the caller must
 * stop.
 */
#include "core/window/TButton.h"

#include "core/script/TLuaFunction.h"
#include "core/script/TLuaTable.h"
#include "core/script/TWindowScript.h"
#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/window/ImageTextureAccess.h"
#include "core/window/TImage.h"
#include "core/window/TMessage.h"
#include "core/window/TModalWindow.h"
#include "core/window/TText.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowSpider.h"
#include "core/window/TWindowStyle.h"

#include <memory>

namespace TS50 {

namespace {

constexpr int kLayerCount = 4;

// The type and the state are kept as signed bit fields of 4 and 3 bits.
int SignedBits(int value, int bits) {
    // Moves the field to the top of the word and back, so its highest bit becomes the sign: in 3
    // bits 3 stays 3, but 5 becomes -3.
    const int shift = 32 - bits;
    return static_cast<int>(static_cast<uint32_t>(value) << shift) >> shift;
}

// Whether the Lua value a style wrapper holds has the given type.
bool HoldsType(const TLuaObjectWrapper* wrapper, int type) {
    if (!wrapper) return false;
    lua_State* L = wrapper->GetWorkState();
    wrapper->Push(L);
    const bool match = lua_type(L, -1) == type;
    lua_pop(L, 1);
    return match;
}

// Switches the other buttons of a radio group off; walks a parent's children in creation order.
class TRadioButtonSpider : public TWindowSpider {
public:
    explicit TRadioButtonSpider(TButton* button) : m_button(button) {}

    // Needs two walks, because the group's start comes before the button and the last one seen is
    // the right one. With children A (start), B, C (start), D (the button), E, F (start), pass 0
    // ends at D with C noted; pass 1 switches off C and E and ends at F.
    bool Process(TWindow* window) override {
        if (m_pass == 0) {
            if (window->GetFlags() & TWindow::kGroupStart) m_groupStart = window;
            return window != m_button;
        }
        if (!m_inGroup) {
            if (window != m_groupStart) return true;
            m_inGroup = true;
        } else if (window->GetFlags() & TWindow::kGroupStart) {
            return false;
        }
        if (window != m_button)
            if (TButton* other = CheckedCast<TButton>(window)) other->SetToggleState(false);
        return true;
    }

    int m_pass = 0;
    bool m_inGroup = false;
    TWindow* m_groupStart = nullptr;

private:
    TButton* m_button;
};

// The casts here and in ClickButton are unchecked: the window must be a TButton. Press sends the
// messages without the click sound or the toggling that Click adds.
bool PressButton(TWindow* window) {
    return static_cast<TButton*>(window)->Press();
}

bool ClickButton(TWindow* window) {
    return static_cast<TButton*>(window)->Click();
}

} // namespace

// --- LuaAction ---

TButton::LuaAction::LuaAction(TLuaFunction* function) : m_function(function) {}

// The action owns its function; Init hands it over with release().
TButton::LuaAction::~LuaAction() {
    delete m_function;
}

void TButton::LuaAction::Run(TButton* button) {
    auto* message = new TMessage(kCommandOnly, "LuaAction:" + button->GetName(), nullptr);
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!manager) {
        delete message;
        return;
    }
    // The command can ask for the button: GetButtonName answers its name, pushed as a value.
    if (TWindowScript* script = manager->GetScript())
        script->SetGlobalAnswer("GetButtonName", button->GetName());
    manager->OnScriptMessage(message, m_function);
}

// --- TButton ---

TButton::TButton() : TLayeredWindow(kLayerCount) {
    // Modal windows press their default, cancel and hot-key buttons through these.
    TModalWindow::TButtonOps ops;
    ops.buttonClass = ClassId();
    ops.press = &PressButton;
    ops.click = &ClickButton;
    TModalWindow::SetButtonOps(ops);
}

TButton::~TButton() {
    // Gives up mouse tracking if the button is destroyed while hovered or pressed.
    TButton::OnMouseLeave();
    delete m_action;
}

TWindow* TButton::Create() {
    return new TButton();
}

TClassId TButton::ClassId() {
    return ClassIdOf(&TButton::Create);
}

const char* TButton::GetTypeName() const {
    return "TButton";
}

bool TButton::IsA(TClassId id) const {
    return id == ClassId() || TLayeredWindow::IsA(id);
}

bool TButton::IsKindOf(TClassId id) const {
    return IsA(id);
}

bool TButton::OnActivate() {
    SetState(kNormal);
    return true;
}

void TButton::Init(const TWindowStyle& style) {
    TLayeredWindow::Init(style);

    const str sound = style.GetString("sound", "");
    const str rolloverSound = style.GetString("rolloversound", "");
    const str mask = style.GetString("mask", "");
    // The type comes first: SetToggleState and the image count below both depend on it.
    SetType(style.GetInt("type", kPush));
    const float scale = static_cast<float>(style.GetNumber("scale", 1.0));

    uint32_t bits = 0;
    if (style.GetBool("sendToParent", false)) bits |= kSendToParent;
    if (style.GetBool("beginGroup", false)) bits |= kGroupStart;
    if (style.GetBool("close", false)) bits |= kCloseButton;
    if (style.GetBool("default", false)) bits |= kDefaultButton;
    if (style.GetBool("cancel", false)) bits |= kCancelButton;
    if (style.GetBool("on", false)) SetToggleState(true);
    SetFlags(GetFlags() | bits);

    if (!sound.IsEmpty()) SetSound(kClickSound, sound);
    if (!rolloverSound.IsEmpty()) SetSound(kHoverSound, rolloverSound);
    if (!mask.IsEmpty()) SetMask(LoadImageTexture(mask, ""));
    m_tooltip = style.GetString("tooltip", "");

    std::unique_ptr<TLuaTable> graphics(style.GetTable("graphics"));
    if (HoldsType(graphics.get(), LUA_TTABLE)) {
        // A push button's layers are numbered by state. The other types use four: off, on, off
        // while hovered, on while hovered.
        const int count = m_type == kPush ? 3 : 4;
        int drawFlags = 0;
        if (style.GetBool("hflip", false)) drawFlags |= 0x11;
        if (style.GetBool("vflip", false)) drawFlags |= 0x12;
        const bool rotate = style.GetBool("rotate", false);
        for (int i = 0; i < count; ++i) {
            // Lua counts from 1, layers from 0. An empty name leaves its layer without an image
            // and does not shift the later ones.
            const str name = graphics->GetStringAt(i + 1, "");
            if (name.IsEmpty()) continue;
            auto* image = new TImage(true);
            image->SetImage(LoadImageTexture(name, ""), scale);
            image->SetName(str::Printf("image%d", i));
            image->SetDrawFlags(drawFlags);
            image->SetRotate(rotate);
            SelectLayer(i);
            AddChild(image, true);
        }
        FitToChildren();
    }

    std::unique_ptr<TLuaFunction> command(style.GetFunction("command"));
    // A value that is no function stays with the unique_ptr, which frees the wrapper.
    if (HoldsType(command.get(), LUA_TFUNCTION)) SetAction(new LuaAction(command.release()));

    SelectLayer(-1);
}

void TButton::PostChildrenInit(const TWindowStyle& style) {
    TLayeredWindow::PostChildrenInit(style);
    // Init leaves layer -1 selected; this selects the one for the normal state.
    SetState(kNormal);
}

bool TButton::OnMouseDown(const TPoint& point) {
    // Tracking starts just when leaving the normal state, since a hovered button already has it.
    // OnMouseLeave ends it under the matching condition.
    if (m_state == kNormal) TrackMouse(true);
    SetState(kPressed);
    // Called for its side effect: a press outside the button or on a clear part of the mask is
    // taken back through OnMouseLeave. It has to follow SetState, because OnMouseLeave stops
    // tracking only when the state is not normal.
    IsMaskedOut(point);
    return true;
}

bool TButton::OnMouseMove(const TPoint& point) {
    // Dragging a pressed button's pointer off it resets the state to normal, so coming back gives
    // hover and the release no longer clicks.
    if (IsMaskedOut(point)) return false;
    if (m_state != kNormal) return true;
    SetState(kHover);
    TrackMouse(true);
    return true;
}

bool TButton::OnMouseUp(const TPoint& point) {
    if (m_state == kNormal || IsMaskedOut(point)) return true;
    // After a false answer the state must be left alone: Click has already reset it, and the
    // button may be off the screen.
    if (m_state == kPressed && !Click()) return true;
    if (IsActive())
        SetState(kHover);
    else
        OnMouseLeave();
    return true;
}

bool TButton::OnMouseLeave() {
    if (m_state != kNormal) TrackMouse(false);
    SetState(kNormal);
    return true;
}

bool TButton::Click() {
    // Reports the click without storing it, so m_state keeps its value.
    OnStateChange(kClicked, kPressed);
    if (IsActive()) PlaySound(kClickSound);
    // A button that its action took off the screen is not toggled.
    if (!Press()) {
        if (m_type == kRadio)
            SetToggleState(true);
        else if (m_type == kToggle)
            Toggle();
        TWindowManager* manager = TWindowManager::PeekInstance();
        // The button may return to hover only while its own modal window is still the top one; if
        // another opened or this one closed, it is reset below.
        if (manager && manager->GetTopModal() == GetModalWindow()) return true;
    }
    OnMouseLeave();
    return false;
}

void TButton::OnStateChange(int newState, int oldState) {
    // The state number doubles as the sound slot. Setting the same state again is silent.
    if (newState != oldState && newState != kPressed && oldState != kClicked &&
        (newState == kNormal || newState == kHover) && IsActive())
        PlaySound(newState);

    if (m_type == kPush) {
        if (newState >= kNormal && newState <= kHover) SelectLayer(newState);
    } else if (m_type == kToggle || m_type == kRadio) {
        // A pressed button previews the value it would switch to: when on, it shows layer 1
        // normally, 0 while pressed and 3 while hovered.
        const int on = m_on ? 1 : 0;
        if (newState == kNormal)
            SelectLayer(on);
        else if (newState == kPressed)
            SelectLayer(1 - on);
        else if (newState == kHover)
            SelectLayer(on + 2);
    }
}

void TButton::SetState(int state) {
    const int old = m_state;
    m_state = SignedBits(state, 3);
    OnStateChange(m_state, old);
}

void TButton::SetType(int type) {
    m_type = SignedBits(type, 4);
}

void TButton::Toggle() {
    m_on = !m_on;
    // Setting the unchanged state again plays no sound but picks the layer for the new m_on.
    SetState(m_state);
}

void TButton::SetToggleState(bool on) {
    // Switching the others off passes false, so it does not start another walk. Without a group
    // start at or before this button, the others keep their values.
    if (m_type == kRadio && on && GetParent()) {
        TRadioButtonSpider spider(this);
        GetParent()->Walk(spider, true);
        if (spider.m_groupStart) {
            spider.m_pass = 1;
            GetParent()->Walk(spider, true);
        }
    }
    m_on = on;
    SetState(m_state);
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
}

void TButton::SetAction(Action* action) {
    // Without this check, setting the current action again would delete it and keep a dangling
    // pointer.
    if (action == m_action) return;
    delete m_action;
    m_action = action;
}

void TButton::SetSound(int index, const str& name) {
    if (index < 0 || index >= 3) return;
    m_sounds[index] = TSound::Get(name + "?inmemory");
}

void TButton::SetMask(const std::shared_ptr<TTexture>& texture) {
    m_mask.CopyFrom(texture);
}

void TButton::SetLabel(const str& text) {
    if (TText* label = CheckedCast<TText>(FindChildWindow("label", -1))) label->SetText(text);
}

str TButton::GetLabel() {
    TText* label = CheckedCast<TText>(FindChildWindow("label", -1));
    return label ? label->GetText() : str();
}

bool TButton::Press() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!manager) return false;
    TModalWindow* modal = GetModalWindow();
    if ((GetFlags() & kCloseButton) && modal) {
        // The close message is posted ahead of the button's own message.
        manager->PostMessage(new TMessage(kCloseWindow, modal->GetTag(), nullptr));
        if (TWindowScript* script = manager->GetScript()) script->SetGlobalString("gReturnValue", GetName());
    }

    TWindow* target = GetParent();
    if (GetFlags() & kSendToParent) {
        TModalWindow* top = manager->GetTopModal();
        // The target becomes the parent of the top modal window, or null when no modal is open. It
        // is fixed before the action runs, which may change the top window.
        target = top ? top->GetParent() : nullptr;
    }
    auto* message = new TMessage(kButtonPress, GetName(), target);
    if (!m_action) {
        manager->PostMessage(message);
        return false;
    }

    m_action->Run(this);
    if (IsOnScreen(this)) {
        manager->PostMessage(message);
        return false;
    }
    // With the button gone, the message is posted only if its target came from the top modal
    // rather than the button's parent; otherwise it is deleted here, as nothing else has received
    // it.
    if (GetFlags() & kSendToParent) {
        manager->PostMessage(message);
        return true;
    }
    delete message;
    return true;
}

// More than a test: a true answer has also reset the button through OnMouseLeave.
bool TButton::IsMaskedOut(const TPoint& point) {
    // Right and bottom edges are outside. A button of zero width or height ends here too, so the
    // divisions below never divide by zero.
    if (point.x < 0 || point.y < 0 || point.x >= GetWidth() || point.y >= GetHeight()) {
        OnMouseLeave();
        return true;
    }
    if (m_mask.IsEmpty()) return false;
    // Scales the point to the mask's size: on a button 50 wide with a mask 200 wide, x = 25 reads
    // mask column 100.
    const int x = static_cast<int>(static_cast<float>(point.x) * m_mask.GetWidth() / GetWidth());
    const int y = static_cast<int>(static_cast<float>(point.y) * m_mask.GetHeight() / GetHeight());
    if (m_mask.IsSolidAt(x, y)) return false;
    OnMouseLeave();
    return true;
}

void TButton::PlaySound(int index) {
    if (const std::shared_ptr<TSound>& sound = m_sounds[index]) sound->Play(false, 0.0f);
}

// Without a manager or a screen window the answer is false, which Press treats as the button
// having gone.
bool TButton::IsOnScreen(const TWindow* window) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    TWindow* screen = manager ? manager->GetScreenWindow() : nullptr;
    return screen && screen->IsSelfOrAncestorOf(window);
}

} // namespace TS50
