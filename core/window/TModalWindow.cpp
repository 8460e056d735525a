/*
 * Applies the input, focus and closing rules of a window tree's root. OnKeyDown looks a key up
 * among the hot keys and clicks the named button, while Enter and Escape arriving at OnChar press
 * a default or cancel button found by searching the tree. Both depend on the button operations, so
 * SetButtonOps has to run before a button can be recognised. The focus, tracking and covering
 * records hold plain window pointers, so a window must be taken out of them before it is
 * destroyed.
 */
#include "core/window/TModalWindow.h"

#include "core/base/TTraceLog.h"
#include "core/system/TClock.h"
#include "core/system/TEvent.h"
#include "core/system/TKeyCode.h"
#include "core/system/TPlatform.h"
#include "core/system/TTask.h"
#include "core/window/TMessage.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowSpider.h"

#include <cctype>
#include <string_view>

namespace TS50 {

namespace {

TModalWindow::TButtonOps gButtonOps;

// Special keys (negative codes) and Alt combinations type nothing.
bool TypesCharacter(int8_t key, int modifiers) {
    return key > 0 && !(modifiers & kModAlt);
}

// Finds the active default and cancel buttons of a tree, top-most windows first.
class FindDefault : public TWindowSpider {
public:
    bool Process(TWindow* window) override {
        if (TModalWindow::IsButton(window) && window->IsActive()) {
            if (window->GetFlags() & TWindow::kDefaultButton) defaultButton = window;
            if (window->GetFlags() & TWindow::kCancelButton) cancelButton = window;
        }
        // Once both buttons are known there is no need to descend further; until then the search
        // also goes into the children of a window that is itself a button.
        if (defaultButton && cancelButton) return false;
        window->Walk(*this);
        return true;
    }
    TWindow* defaultButton = nullptr;
    TWindow* cancelButton = nullptr;
};

bool StartsWith(std::string_view text, std::string_view prefix) {
    return text.substr(0, prefix.size()) == prefix;
}

} // namespace

void TModalWindow::SetButtonOps(const TButtonOps& ops) {
    gButtonOps = ops;
}

const TModalWindow::TButtonOps& TModalWindow::GetButtonOps() {
    return gButtonOps;
}

bool TModalWindow::IsButton(const TWindow* window) {
    return window && gButtonOps.buttonClass && window->IsA(gButtonOps.buttonClass);
}

TModalWindow::TModalWindow() : m_tasks(std::make_unique<TTaskList>()), m_clock(TClock::Create()) {
    SetConstructionFlags(kModalRoot);
}

TModalWindow::~TModalWindow() {
    // The closing is reported by tag with a null window, because this object is already being
    // destroyed when the message is posted.
    if (TWindowManager* manager = TWindowManager::PeekInstance())
        manager->PostMessage(new TMessage(kModalClosed, GetTag(), nullptr));
    // Reset by hand so that the tasks go while the clock, hot keys and covering set still exist;
    // member destruction alone would take those three first.
    m_tasks.reset();
    m_tracking.Clear();
}

TClassId TModalWindow::ClassId() {
    return ClassIdOf(&TModalWindow::ClassId);
}

const char* TModalWindow::GetTypeName() const {
    return "TModalWindow";
}

bool TModalWindow::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TModalWindow::IsKindOf(TClassId id) const {
    return IsA(id);
}

bool TModalWindow::OnActivate() {
    m_clock->Resume();
    return true;
}

void TModalWindow::PostChildrenInit(const TWindowStyle& style) {
    FitToChildren();
    TWindow::PostChildrenInit(style);
}

// A close message without a name is left unhandled, since there is nothing to look up. With a name
// it counts as handled even if no manager exists, and an "http=" command does so even with an
// empty address.
bool TModalWindow::OnMessage(TMessage* message) {
    if (message->GetKind() == kCloseWindow) {
        if (message->GetCommand().IsEmpty()) return false;
        if (TWindowManager* manager = TWindowManager::PeekInstance())
            manager->CloseModal(message->GetCommand());
        return true;
    }
    const std::string_view command = message->GetCommand().CStr();
    if (!StartsWith(command, "http=")) return false;
    // Skips the five characters of "http=". The view still reaches the end of the command, so
    // data() is a properly terminated string.
    const str address(command.substr(5).data());
    // Only http and https addresses are opened; the platform refuses anything else.
    if (!address.IsEmpty())
        if (TPlatform* platform = TPlatform::PeekInstance()) platform->OpenUrl(address);
    return true;
}

bool TModalWindow::OnMouseDown(const TPoint&) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    // Returns false when the remembered window already has the focus, so that the click is
    // reported as used only if it moved the focus.
    if (!manager || !m_focusWindow || manager->GetFocus() == m_focusWindow) return false;
    manager->SetFocus(m_focusWindow);
    return true;
}

bool TModalWindow::OnChar(const str& character) {
    const unsigned code = character.CharAt(0);
    if (character.IsEmpty() || (code != kKeyEnter && code != kKeyEscape)) return false;
    // Either deleted below, when a button accepts the press, or handed to BubbleMessage. A missing
    // button and a press that returns false both lead to the second path.
    auto* message = new TMessage(kDefaultAction, str(""), nullptr);
    FindDefault finder;
    Walk(finder);
    TWindow* button = code == kKeyEnter ? finder.defaultButton : finder.cancelButton;
    if (button && gButtonOps.press && gButtonOps.press(button)) {
        delete message;
        return true;
    }
    TWindowManager* manager = TWindowManager::PeekInstance();
    TWindow* focus = manager ? manager->GetFocus() : nullptr;
    (focus ? focus : this)->BubbleMessage(message);
    return true;
}

// Makes differently written combinations compare equal as map keys. "Ctrl-Shift-a" is lower-cased,
// gives "shift-ctrl-" from the two searches, is stripped to "a" in two passes and comes out as
// "shift-ctrl-A".
str TModalWindow::NormaliseHotKey(const str& text) {
    str lower = text;
    lower.ToLower();
    std::string_view rest = lower.CStr();
    str result;
    if (rest.size() > 1 && rest[0] == '@') {
        result = "@";
        rest.remove_prefix(1);
    } else {
        if (rest.find("shift-") != std::string_view::npos) result += str("shift-");
        if (rest.find("ctrl-") != std::string_view::npos || rest.find("control-") != std::string_view::npos)
            result += str("ctrl-");
        if (rest.find("alt-") != std::string_view::npos) result += str("alt-");
        for (bool stripped = true; stripped;) {
            stripped = false;
            for (std::string_view prefix : {"shift-", "ctrl-", "control-", "alt-"}) {
                // The strict comparison keeps at least one character as the key, and the outer
                // loop repeats because the prefixes may come in any order.
                if (rest.size() > prefix.size() && StartsWith(rest, prefix)) {
                    rest.remove_prefix(prefix.size());
                    stripped = true;
                }
            }
        }
    }
    str key(rest.data(), static_cast<int>(rest.size()));
    // The limit keeps std::toupper within the values it is defined for; other characters stay as
    // they are.
    if (key.Length() == 1 && key.CharAt(0) < 128)
        key = str(static_cast<unsigned>(std::toupper(key.CharAt(0))));
    result += key;
    return result;
}

void TModalWindow::SetHotKey(const str& key, const str& buttonName) {
    const str normalised = NormaliseHotKey(key);
    if (buttonName.IsEmpty())
        m_hotKeys.erase(normalised);
    else
        m_hotKeys[normalised] = buttonName;
}

str TModalWindow::GetHotKeyButton(const str& key) const {
    const auto it = m_hotKeys.find(NormaliseHotKey(key));
    return it == m_hotKeys.end() ? str("") : it->second;
}

// Tries the exact combination first, then the "@" form, which ignores modifiers: with Shift held,
// a key stored as "@enter" is still found after the "shift-" lookup fails. A match uses up the key
// even if the named button does not exist.
bool TModalWindow::OnKeyDown(int8_t key, int modifiers) {
    const str keyName = GetKeyName(key);
    str text;
    if (modifiers & 1) text += str("shift-");
    if (modifiers & 2) text += str("ctrl-");
    if (modifiers & 4) text += str("alt-");
    text += keyName;
    auto it = m_hotKeys.find(NormaliseHotKey(text));
    // "@" keys are stored normalised ("@enter"), so the lookup is normalised the same way.
    if (it == m_hotKeys.end()) it = m_hotKeys.find(NormaliseHotKey(str("@") += keyName));
    if (it == m_hotKeys.end()) return false;
    // A copy, because the click may run code that changes m_hotKeys and invalidates the iterator.
    const str button = it->second;
    PressHotKeyButton(button);
    // Only a key that types a character is followed by a character event to swallow.
    if (TypesCharacter(key, modifiers)) TWindowManager::SetSwallowNextChar(true);
    return true;
}

void TModalWindow::OnGainFocus(TWindow*) {
    TWindowManager* manager = TWindowManager::PeekInstance();
    // The comparison with this keeps the window from giving itself the focus again from within its
    // own focus handler.
    if (manager && m_focusWindow && m_focusWindow != this) manager->SetFocus(m_focusWindow);
}

void TModalWindow::AddMouseTracking(TWindow* window) {
    // Keeps the list free of duplicates, which lets RemoveMouseTracking stop at the first match.
    if (!IsTracking(window)) m_tracking.PushBack(window);
}

void TModalWindow::RemoveMouseTracking(TWindow* window) {
    for (auto it = m_tracking.Begin(); !(it == m_tracking.End()); ++it) {
        if (*it == window) {
            // Raised only if the window really was in the list. The loop must end after Erase, as
            // the iterator's element is gone.
            m_trackingChanged = true;
            m_tracking.Erase(it);
            return;
        }
    }
}

bool TModalWindow::IsTracking(const TWindow* window) const {
    for (auto it = m_tracking.BeginConst(); !(it == m_tracking.EndConst()); ++it)
        if (it.GetConst() == window) return true;
    return false;
}

void TModalWindow::SetCovering(TWindow* window, bool covers) {
    if (covers)
        m_covering.insert(window);
    else
        m_covering.erase(window);
    // The flag follows the whole set, not the last call: with two covering children, removing one
    // leaves kOpaqueCover on, and removing the second clears it. SetFlags is skipped while the
    // state stays the same.
    const bool covered = !m_covering.empty();
    if (covered != HasFlags(kOpaqueCover))
        SetFlags(covered ? GetFlags() | kOpaqueCover : GetFlags() & ~kOpaqueCover);
}

void TModalWindow::SetFocusWindow(TWindow* window) {
    m_focusWindow = window;
    TWindowManager* manager = TWindowManager::PeekInstance();
    // Moves the focus at once only if this window holds it itself; otherwise the new target waits
    // for OnGainFocus or OnMouseDown. Null just forgets the old target.
    if (manager && manager->GetFocus() == this && window) manager->SetFocus(window);
}

void TModalWindow::AddTask(TTask* task) {
    m_tasks->AddTask(task);
}

void TModalWindow::RunTasks(int phase) {
    m_tasks->Update(phase);
}

void TModalWindow::DeleteTasks() {
    m_tasks->DeleteAll();
}

void TModalWindow::PressHotKeyButton(const str& name) {
    TWindow* window = FindChildWindow(name, -1);
    if (IsButton(window) && gButtonOps.click)
        gButtonOps.click(window);
    else
        TraceLog(str::Format("ERROR: Hot key button not found. Button:'%s'", name));
}

} // namespace TS50
