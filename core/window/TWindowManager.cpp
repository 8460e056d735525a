/*
 * Routes input, queued messages, updates and drawing through a stack of modal windows whose front
 * entry is the top one. Mouse events go to listeners, tracked windows, overlays and then the top
 * modal window's tree, while keys go to the focus window; an unhandled event climbs until it meets
 * a modal root. A pushed modal window becomes a child of the previous top, so walking the parents
 * from the top also visits the covered windows. Closed windows wait in a pending list, so a
 * handler can close the window it runs in. Loops that call out to windows therefore work on copies
 * and check membership again before the next call.
 */
#include "core/window/TWindowManager.h"

#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererState.h"
#include "core/script/TLuaFunction.h"
#include "core/script/TWindowScript.h"
#include "core/system/TAssetSubsystem.h"
#include "core/system/TClock.h"
#include "core/system/TKeyCode.h"
#include "core/system/TPlatform.h"
#include "core/system/TTaskList.h"
#include "core/window/LuaMessageBox.h"
#include "core/window/TLuaConsole.h"
#include "core/window/TLuaMessageWrapper.h"
#include "core/window/TMessage.h"
#include "core/window/TMessageHandler.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindow.h"
#include "core/window/TWindowSpider.h"
#include "core/window/WindowScriptFunctions.h"

#include <algorithm>

namespace TS50 {

namespace {

// Set by the constructor; a destructor clears it only while it still points to that manager.
TWindowManager* gInstance = nullptr;
// While set, the next character event is dropped by DispatchToWindow, which then resets it.
bool gSwallowNextChar = false;

bool IsMouseKind(int kind) {
    return kind == kEventMouseDown || kind == kEventMouseButton || kind == kEventMouseUp ||
           kind == kEventMouseMove || kind == kEventMouseHover;
}

// Right and bottom edges are excluded, so a point on the border of two adjacent windows belongs to
// just one: left 0 and right 10 contain x from 0 to 9.
bool Contains(const TRect& r, const TPoint& p) {
    return p.x >= r.left && p.x < r.right && p.y >= r.top && p.y < r.bottom;
}

// Edges may coincide here, so a window exactly as large as the screen counts as covering it.
bool ContainsRect(const TRect& outer, const TRect& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

TPoint PointOf(const TEvent& event) {
    return TPoint(event.x, event.y);
}

void SetPoint(TEvent& event, const TPoint& point) {
    event.x = point.x;
    event.y = point.y;
}

// The event with its screen point moved into the window's coordinates.
TEvent InWindow(const TEvent& event, const TWindow* window) {
    TEvent copy = event;
    TPoint point = PointOf(event);
    window->ScreenToClient(point);
    SetPoint(copy, point);
    return copy;
}

// Mouse callbacks may start or stop tracking while the list is walked, so callers iterate over
// this copy instead.
std::vector<TWindow*> TrackingCopy(const TModalWindow* modal) {
    std::vector<TWindow*> copy;
    const auto& list = modal->GetTrackingList();
    for (auto it = list.BeginConst(); !(it == list.EndConst()); ++it)
        copy.push_back(it.GetConst());
    return copy;
}

// Tells every descendant of a popped modal window, children before parents.
class TModalPoppedSpider : public TWindowSpider {
public:
    bool Process(TWindow* window) override {
        TModalPoppedSpider inner;
        window->Walk(inner);
        window->OnModalPopped();
        return true;
    }
};

} // namespace

TWindowManager::TWindowManager() {
    gInstance = this;
}

TWindowManager::~TWindowManager() {
    // The windows go while gInstance is still set, because code run by their destruction may look
    // the manager up through PeekInstance.
    DestroyAllWindows();
    m_screenOverlay.reset();
    if (gInstance == this) gInstance = nullptr;
}

TWindowManager* TWindowManager::PeekInstance() {
    return gInstance;
}

TWindowScript* TWindowManager::PeekScript() {
    return gInstance ? gInstance->GetScript() : nullptr;
}

void TWindowManager::SetSwallowNextChar(bool swallow) {
    gSwallowNextChar = swallow;
}

bool TWindowManager::GetSwallowNextChar() {
    return gSwallowNextChar;
}

// --- Input ---------------------------------------------------------------------------------

void TWindowManager::HandleEvent(const TEvent& event) {
    if (TAssetSubsystem* assets = TEngineServices::Get().assets.Peek()) assets->Service();
    // Queued messages are delivered and pending windows deleted before the event is routed; the
    // top modal window is read only afterwards, since both steps can change it.
    ProcessMessages();
    if (event.kind == 11) m_screenOverlay.reset();
    if (event.kind == kEventClose && m_script && m_script->IsYielded()) m_script->Resume(0);
    DestroyPendingWindows();

    if (m_stack.empty()) return;
    TModalWindow* top = m_stack.front();
    if (!top) {
        if (TPlatform* platform = TPlatform::PeekInstance()) platform->PostQuit(0);
        return;
    }
    if (IsMouseKind(event.kind)) {
        HandleMouseEvent(top, event);
    } else if (event.kind == kEventMouseLeave) {
        HandleMouseLeftGame(top, event);
    } else if (event.kind == kEventKeyDown || event.kind == kEventKeyUp || event.kind == kEventChar) {
        HandleKeyEvent(top, event);
    } else if (event.kind != kEventActivate) {
        ProcessMessages();
        DispatchToWindow(top, event, false);
    }
}

void TWindowManager::DispatchToListeners(const TEvent& event) {
    if (m_listeners.empty()) return;
    // A listener may unregister others during its call: the copy keeps the loop valid and the
    // count check skips those that have left. The answers are ignored, so a listener cannot stop
    // the event.
    const std::vector<TWindow*> listeners(m_listeners.begin(), m_listeners.end());
    m_dispatchingListeners = true;
    for (TWindow* listener : listeners)
        if (m_listeners.count(listener)) DispatchToWindow(listener, event, false);
    m_dispatchingListeners = false;
}

// A tracking window that takes the event ends it before any overlay is tried, and an overlay that
// takes it keeps it from the top modal window. An overlay that leaves it passes it on to the next
// one.
void TWindowManager::HandleMouseEvent(TModalWindow* top, const TEvent& event) {
    DispatchToListeners(event);
    if (TrackMouse(top, event)) return;

    const std::vector<TWindow*> overlays(m_overlays.begin(), m_overlays.end());
    for (TWindow* overlay : overlays) {
        // A handler of an earlier overlay may have removed this one, so the pointer is only
        // compared until it is found in the list again.
        if (std::find(m_overlays.begin(), m_overlays.end(), overlay) == m_overlays.end()) continue;
        if (!overlay->HasFlags(TWindow::kEnabled | TWindow::kVisible)) continue;
        TPoint point = PointOf(event);
        overlay->ScreenToClient(point);
        TWindow* hit = overlay->HitTest(point, -1);
        if (!hit) continue;
        if (DispatchToWindow(hit, InWindow(event, hit), false)) {
            SetHover(hit);
            ProcessMessages();
            return;
        }
    }

    TPoint point = PointOf(event);
    top->ScreenToClient(point);
    TWindow* hit = top->HitTest(point, -1);
    // Set before the dispatch, so that a handler which pushes or destroys a window can reset the
    // hover and it stays null.
    SetHover(hit);
    const bool handled = hit && DispatchToWindow(hit, InWindow(event, hit), false);
    // A release that nobody took becomes a press-any-key message without a target window, which
    // ProcessMessages offers to the message handlers first.
    if (!handled && event.kind == kEventMouseUp)
        PostMessage(new TMessage(kPressAnyKey, str("mouse:up"), nullptr));
    ProcessMessages();
}

// Called after each callback of a tracking walk. Entries behind index that the modal window no
// longer tracks are dropped, so a window that was removed meanwhile is not called; with index 1 of
// four entries, only entries 2 and 3 are examined. Windows that began tracking during the walk are
// not added and wait for the next event.
void TWindowManager::ResyncTracking(TModalWindow* top, std::vector<TWindow*>& copy, size_t index) {
    if (!top->IsTrackingChanged()) return;
    top->SetTrackingChanged(false);
    copy.erase(std::remove_if(copy.begin() + static_cast<std::ptrdiff_t>(index) + 1, copy.end(),
                              [top](TWindow* w) { return !top->IsTracking(w); }),
               copy.end());
}

bool TWindowManager::TrackMouse(TModalWindow* top, const TEvent& event) {
    if (top->GetTrackingList().IsEmpty()) return false;
    std::vector<TWindow*> copy = TrackingCopy(top);
    // Cleared first, so that ResyncTracking reacts only to changes made by the callbacks below.
    top->SetTrackingChanged(false);
    for (size_t i = 0; i < copy.size(); ++i) {
        TWindow* window = copy[i];
        if (!Contains(window->GetScreenRect(), PointOf(event))) {
            // A tracked window is told that the pointer lies outside it. If it goes on tracking it
            // still receives the event, which lets it follow the pointer beyond its edges; if it
            // stops, it is skipped.
            window->OnMouseLeave();
            if (!top->IsTracking(window)) {
                if (GetTopModal() != top) return false;
                ResyncTracking(top, copy, i);
                continue;
            }
        }
        if (DispatchToWindow(window, InWindow(event, window), false)) return true;
        // The copy belongs to a modal window that is no longer on top, so the walk ends and the
        // event counts as taken.
        if (GetTopModal() != top) return true;
        ResyncTracking(top, copy, i);
    }
    return false;
}

void TWindowManager::LeaveTrackedWindows(TModalWindow* top) {
    if (top->GetTrackingList().IsEmpty()) return;
    std::vector<TWindow*> copy = TrackingCopy(top);
    top->SetTrackingChanged(false);
    for (size_t i = 0; i < copy.size(); ++i) {
        copy[i]->OnMouseLeave();
        // A leave callback can push or pop a modal window, after which the rest of the copy must
        // not be used.
        if (GetTopModal() != top) return;
        ResyncTracking(top, copy, i);
    }
}

void TWindowManager::HandleMouseLeftGame(TModalWindow* top, const TEvent& event) {
    DispatchToListeners(event);
    LeaveTrackedWindows(top);
    ProcessMessages();
}

void TWindowManager::HandleKeyEvent(TModalWindow* top, const TEvent& event) {
    // A character event follows the key-down that typed it: a new key-down ends the wait of a
    // hot key whose key typed nothing.
    if (event.kind == kEventKeyDown) gSwallowNextChar = false;
    // A window that had the focus went (a screen replaced by the next): keys go to the window the
    // top modal window remembers, as a click on it would give it the focus.
    if (!m_focus && top && top->GetFocusWindow()) SetFocus(top->GetFocusWindow());
    if (!m_focus) {
        // Without a focus the top modal window gets the key, and no press-any-key message follows
        // if it leaves it.
        DispatchToWindow(top, event, false);
    } else if (!DispatchToWindow(m_focus, event, false) && event.kind == kEventKeyDown) {
        // Codes from 128 to 255 turn negative in the signed byte, so 200 becomes -56 and counts as
        // a named key whatever the length of its name.
        const int8_t code = static_cast<int8_t>(event.value);
        const str name = GetKeyName(code);
        // Named keys ("Escape", "Up", "F1") report their name; other keys their character.
        const bool named = code < 0 || name.Length() > 1;
        const str command = named ? str("key:") += name : str("raw:") += str(static_cast<unsigned>(code));
        PostMessage(new TMessage(kPressAnyKey, command, nullptr));
    }
    ProcessMessages();
}

// Offers the event to one window and, while it is unhandled, recurses to the windows beneath and
// then to the parent. For mouse kinds the point is taken as the window's own coordinates and is
// converted at each step. The noFocus argument is handed along, so it keeps a press from moving
// the focus anywhere on the way.
bool TWindowManager::DispatchToWindow(TWindow* window, const TEvent& event, bool noFocus) {
    const TPoint point = PointOf(event);
    bool handled = false;
    switch (event.kind) {
    case kEventMouseDown:
        handled = window->OnMouseDown(point);
        break;
    case kEventMouseButton:
        handled = window->OnMouseButton(point, event.value);
        break;
    case kEventMouseUp:
        handled = window->OnMouseUp(point);
        break;
    case kEventMouseMove:
        handled = window->OnMouseMove(point);
        break;
    case kEventMouseHover:
        handled = window->OnHover(point);
        break;
    case kEventKeyDown:
        handled = window->OnKeyDown(static_cast<int8_t>(event.value), event.modifiers);
        break;
    case kEventKeyUp:
        handled = window->OnKeyUp(static_cast<int8_t>(event.value));
        break;
    case kEventChar:
        // The dropped character is reported as handled, so it does not climb to the parents
        // either.
        if (gSwallowNextChar) {
            gSwallowNextChar = false;
            return true;
        }
        handled = window->OnChar(str(static_cast<unsigned>(event.value)));
        break;
    default:
        break;
    }

    // A click moves the focus to the nearest active focusable window of the window that takes it,
    // and goes no further: from a window that leaves it (a button's picture) it goes on to the
    // windows beneath and the parents up to that focusable window, so that a press in a panel
    // without the focus (one made anew under a pointer that did not move) reaches what is under it.
    if (event.kind == kEventMouseDown && !noFocus) {
        TWindow* focusable = window;
        while (focusable && !(focusable->HasFlags(TWindow::kFocusable) && focusable->IsActive()))
            focusable = focusable->GetParent();
        // If the press was left unhandled and the focusable window is an ancestor, nothing happens
        // yet: the climb reaches that ancestor later, where focusable equals window. SetFocus
        // answers false when the focus ends where it was, and the press then continues its normal
        // way.
        if (focusable && focusable != m_focus && (handled || focusable == window) && SetFocus(focusable))
            return true;
    }

    // A modal root ends the climb even when unhandled; its parent is the modal window it covers,
    // which must not receive this input.
    if (handled || window->HasFlags(TWindow::kModalRoot)) return handled;
    TWindow* parent = window->GetParent();
    if (!parent) return false;
    TEvent copy = event;
    const bool mouse = IsMouseKind(event.kind);
    if (mouse) {
        TPoint inParent = point;
        window->ClientToParent(inParent);
        SetPoint(copy, inParent);
        // The window beneath under the point gets the event before the parent does.
        if (parent->HasChild(window)) {
            if (TWindow* sibling = parent->FindChildBelow(window, inParent)) {
                // The target may lie several levels below the sibling, so the point goes through
                // screen coordinates. With the parent at (100,100) on the screen, (50,40) becomes
                // (150,140), and for a target at (120,110) that is (30,30).
                TPoint screen = inParent;
                parent->ClientToScreen(screen);
                TPoint inSibling = screen;
                sibling->ScreenToClient(inSibling);
                TWindow* target = sibling->HitTest(inSibling, -1);
                TPoint inTarget = screen;
                target->ScreenToClient(inTarget);
                SetPoint(copy, inTarget);
                // From the target the climb passes its ancestors up to the sibling, then the
                // siblings below that one, and finally the parent. Each step moves up or further
                // down the z-order, so the recursion ends.
                return DispatchToWindow(target, copy, noFocus);
            }
        }
    }
    return DispatchToWindow(parent, copy, noFocus);
}

// The new focus is stored before OnGainFocus, because that callback may pass the focus on by
// calling SetFocus again. The answer compares the final focus with the old one, so it is false if
// the callback gave the focus back.
bool TWindowManager::SetFocus(TWindow* window) {
    TWindow* old = m_focus;
    m_focus = window;
    if (window) window->OnGainFocus(old);
    return old != m_focus;
}

void TWindowManager::SetHover(TWindow* window) {
    m_hover = window;
    if (m_hoverHighlight) InvalidateScreen();
}

// --- Modal stack ---------------------------------------------------------------------------

TModalWindow* TWindowManager::GetTopModal() const {
    return m_stack.empty() ? nullptr : m_stack.front();
}

void TWindowManager::PushModal(TModalWindow* window) {
    if (!window) return;
    m_hover = nullptr;
    TModalWindow* previous = GetTopModal();
    // One leave callback may end the tracking of another window in the copy, hence the check
    // before each call.
    if (previous)
        for (TWindow* tracked : TrackingCopy(previous))
            if (previous->IsTracking(tracked) && tracked->GetModalWindow()) tracked->OnMouseLeave();
    // The covered window gets the keyboard focus back when this one closes (PopModal focuses it,
    // and it passes the focus on to its focus window).
    if (previous && m_focus && m_focus != previous && previous->IsSelfOrAncestorOf(m_focus))
        previous->SetFocusWindow(m_focus);
    m_stack.push_front(window);
    if (previous) {
        // Added without activation, since OnActivate is called below, once the focus and the
        // script's creation stack refer to the new window.
        previous->AddChild(window, false);
        // CloseModal resumes the clock of the window that is on top after closing.
        previous->GetClock()->Pause();
    }
    SetFocus(window);
    if (m_script) m_script->ResetCreationStack(window);
    window->OnActivate();
    // A window that still has no width after OnActivate takes the parent's full size; its height
    // is overwritten too, even if one was set. The first window on the stack has no parent here
    // and keeps its size.
    if (window->GetWidth() == 0 && window->GetParent())
        window->SetSize(window->GetParent()->GetWidth(), window->GetParent()->GetHeight());
    InvalidateScreen();
}

// Unlinks the top window from its parent and queues it for deletion. It stays valid to the end of
// this function because the deletion is deferred, which the calls on popped after the stack change
// depend on.
void TWindowManager::PopModal() {
    if (m_stack.empty()) return;
    TModalWindow* popped = m_stack.front();
    if (popped) {
        if (TWindow* parent = popped->GetParent()) parent->RemoveChild(popped);
        SafeDestroyWindow(popped);
    }
    // The popped window may have left the stack meanwhile; take out exactly that entry.
    auto it = std::find(m_stack.begin(), m_stack.end(), popped);
    if (it != m_stack.end()) m_stack.erase(it);
    // The window itself lives on until the pending list is emptied, but its tasks end here.
    if (popped) popped->DeleteTasks();
    if (TModalWindow* top = GetTopModal()) {
        if (m_script) m_script->ResetCreationStack(top);
        SetFocus(top);
    } else if (m_script) {
        m_script->ResetCreationStack(nullptr);
    }
    if (popped) {
        // The descendants are told last, when the next modal window already has the focus. They
        // still exist, as they are deleted no earlier than the popped window.
        TModalPoppedSpider spider;
        popped->Walk(spider);
    }
    InvalidateScreen();
    // Makes a draw in progress stop, because DrawModalStack works on a copy of the stack that is
    // now out of date.
    m_stackChanged = true;
}

// Closes the modal window with this name or serial tag together with those above it. With C, B, A
// on the stack, top first, closing B pops C and then B, and A's clock resumes. An unknown name
// pops nothing, but the top window's clock is resumed all the same.
void TWindowManager::CloseModal(const str& name) {
    m_hover = nullptr;
    TWindow* target = nullptr;
    for (TWindow* w = GetTopModal(); w; w = w->GetParent()) {
        if (w->GetName() == name || w->GetTag() == name) {
            target = w;
            break;
        }
    }
    if (target) {
        // Pops down to and including the target, however handlers change the stack meanwhile.
        while (std::find(m_stack.begin(), m_stack.end(), target) != m_stack.end())
            PopModal();
    }
    if (TModalWindow* top = GetTopModal()) top->GetClock()->Resume();
}

void TWindowManager::SetScreenWindow(TModalWindow* screen) {
    m_screen = screen;
    PushModal(screen);
    if (TRenderer* renderer = TRenderer::PeekInstance())
        screen->SetSize(renderer->GetState().screenWidth, renderer->GetState().screenHeight);
    // PushModal has activated the screen once already; this call comes after the renderer's size
    // was applied, so OnActivate must bear being called twice.
    screen->OnActivate();
}

// --- Destruction ---------------------------------------------------------------------------

bool TWindowManager::IsPendingDestruction(const TWindow* window) const {
    return std::find(m_pending.begin(), m_pending.end(), window) != m_pending.end();
}

// The pending list takes ownership and DestroyPendingWindows deletes the window later, so a window
// may request its own destruction from a handler. A second request is only logged, since a second
// entry would mean a second delete.
void TWindowManager::SafeDestroyWindow(TWindow* window) {
    if (!window) return;
    m_hover = nullptr;
    if (IsPendingDestruction(window))
        TraceLog(str::Format("Warning:: Calling SafeDestroyWindow twice on the same window[%p:%s]", window,
                             window->GetName()));
    else
        m_pending.push_back(window);
    // Messages for the window or its subtree stay queued without a target, and ProcessMessages
    // then treats them like unaddressed ones.
    for (TMessage* message : m_messages)
        if (message->GetWindow() && window->IsSelfOrAncestorOf(message->GetWindow()))
            message->SetWindow(nullptr);
    ForgetTracking(window);
}

// Any modal window in the chain may hold the window in its tracking list, so the walk goes on to
// the last parent and passes over those that are not a TModalWindow.
void TWindowManager::ForgetTracking(TWindow* window) {
    m_listeners.erase(window);
    for (TWindow* w = GetTopModal(); w; w = w->GetParent())
        if (TModalWindow* modal = CheckedCast<TModalWindow>(w)) modal->RemoveMouseTracking(window);
}

void TWindowManager::DestroyPendingWindows() {
    if (m_pending.empty()) return;
    m_hover = nullptr;
    // Deleting one window may delete others of the list (its descendants), which then leave it.
    while (!m_pending.empty()) {
        TWindow* window = m_pending.front();
        // Taken out before the delete, because the destruction may change the list.
        m_pending.pop_front();
        delete window;
    }
    InvalidateScreen();
}

// Drops the references the manager holds to a window that is being deleted. A new member that
// stores window pointers has to be cleared here too, or it would dangle.
void TWindowManager::OnWindowDestroyed(TWindow* window) {
    m_hover = nullptr;
    // The focus may stay null after this: the next key event falls back on the focus window of the
    // top modal window.
    if (m_focus == window) SetFocus(nullptr);
    TLuaConsole::ForgetWindow(window);
    ForgetTracking(window);
    for (TWindow* w = GetTopModal(); w; w = w->GetParent()) {
        TModalWindow* modal = CheckedCast<TModalWindow>(w);
        if (!modal) break;
        if (modal->GetFocusWindow() == window) modal->SetFocusWindow(nullptr);
    }
    // A pending window deleted with its parent must not be deleted again.
    m_pending.remove(window);
    // Queued messages addressed to it need nothing: a message's window reference is already null.
    if (m_screen == window) m_screen = nullptr;
    // A modal window or overlay deleted outright leaves no entry behind.
    m_stack.remove_if([window](TModalWindow* modal) { return modal == window; });
    m_overlays.remove(window);
}

void TWindowManager::DestroyAllWindows() {
    // Handlers belong to the manager once added and are deleted here. They go first, so no message
    // sent during the teardown reaches them.
    for (TMessageHandler* handler : m_handlers)
        delete handler;
    m_handlers.clear();
    while (!m_stack.empty())
        PopModal();
    DestroyPendingWindows();
    while (!m_overlays.empty()) {
        TWindow* overlay = m_overlays.front();
        m_overlays.pop_front();
        delete overlay;
    }
    // Deleting an overlay may have queued further windows, so the pending list is emptied a second
    // time.
    DestroyPendingWindows();
    // Messages are deleted last, because the pop callbacks and destructors above may still post
    // some.
    while (!m_messages.empty()) {
        TMessage* message = m_messages.front();
        m_messages.pop_front();
        delete message;
    }
}

// --- Overlays and handlers -----------------------------------------------------------------

void TWindowManager::AddOverlayWindow(TWindow* window) {
    if (!window) return;
    // The newest overlay stands at the front and is offered mouse events first. DestroyAllWindows
    // deletes it if it is still listed then.
    m_overlays.push_front(window);
    window->OnActivate();
}

// Only takes the window off the list; its destruction is left to the caller. False means it was
// not an overlay.
bool TWindowManager::RemoveOverlayWindow(TWindow* window) {
    auto it = std::find(m_overlays.begin(), m_overlays.end(), window);
    if (it == m_overlays.end()) return false;
    m_overlays.erase(it);
    return true;
}

// Takes ownership. Handlers are asked in the order they were added, and the first that takes a
// message ends the search.
void TWindowManager::AddMessageHandler(TMessageHandler* handler) {
    if (handler) m_handlers.push_back(handler);
}

// --- Messages ------------------------------------------------------------------------------

void TWindowManager::PostMessage(TMessage* message) {
    if (message) m_messages.push_back(message);
}

// Runs until the queue is empty, so messages posted by a handler are delivered in the same call.
// Each is taken out before it is handled: a nested call then continues with the next message
// instead of repeating this one.
void TWindowManager::ProcessMessages() {
    while (!m_messages.empty()) {
        TMessage* message = m_messages.front();
        m_messages.pop_front();
        TMessage* offered = message;
        // Handlers see the boxed message, while the wrapper is what gets deleted or passed on.
        // With nothing boxed, the handlers are skipped.
        if (auto* wrapper = CheckedCast<TLuaMessageWrapper>(message)) offered = wrapper->GetBoxedMessage();
        if (message->GetKind() == kQuitNow) {
            delete message;
            if (TPlatform* platform = TPlatform::PeekInstance()) platform->PostQuit(0);
            // Messages behind the quit request are still delivered.
            continue;
        }
        TWindow* target = message->GetWindow();
        if (!target) {
            const std::vector<TMessageHandler*> handlers(m_handlers.begin(), m_handlers.end());
            bool consumed = false;
            for (TMessageHandler* handler : handlers) {
                if (offered && handler->Handle(offered)) {
                    consumed = true;
                    break;
                }
            }
            if (consumed) {
                delete message;
                continue;
            }
            target = m_focus ? m_focus : GetTopModal();
            if (!target) {
                delete message;
                continue;
            }
        }
        // BubbleMessage takes ownership, so the message must not be used after this call.
        target->BubbleMessage(message);
    }
}

// Passes a message, a command or both to the script. The message is used up in every case: pushed
// to Lua, or deleted here when there is no script or the script did not take it.
void TWindowManager::OnScriptMessage(TMessage* message, TLuaFunction* function) {
    if (!m_script) {
        TraceLog(
            str::Format("TWindowManager::OnScriptMessage dumps message[%p] command[%p] without processing "
                        "[no script]",
                        message, function));
        delete message;
        return;
    }
    const bool waiting = m_script->IsYielded() && m_script->GetCoroutineStatus() == TWindowScript::kWaiting;
    // A waiting script always gets a message; a command alone comes with an empty one.
    if (!message && waiting) message = new TMessage(kCommandOnly, str(""), nullptr);
    bool taken = false;
    TWindowScript::TMessagePusher pusher;
    if (message) {
        // Both locals are needed when the pusher runs, and taken is captured by reference, so
        // Deliver must call it before returning and not keep it.
        pusher = [message, &taken](lua_State* L) {
            taken = true;
            if (auto* wrapper = CheckedCast<TLuaMessageWrapper>(message)) {
                wrapper->PushValue(L);
                delete wrapper;
            } else {
                PushMessageBox(L, message);
            }
        };
    }
    m_script->Deliver(pusher, function);
    // Covers a script that never called the pusher; without a message this deletes null, which
    // does nothing.
    if (!taken) delete message;
}

// --- Script --------------------------------------------------------------------------------

void TWindowManager::SetScript(TWindowScript* script) {
    m_script = script;
    if (!script) return;
    RegisterWindowScriptFunctions(*script);
    // A script installed after the first window was pushed gets the current top as its creation
    // parent.
    if (TModalWindow* top = GetTopModal()) script->PushCreationParent(top);
    script->RegisterFunction("SetTopModalOnly", this, &TWindowManager::SetTopModalOnly);
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->AdoptTask(script);
}

void TWindowManager::RegisterWindowType(const str& name, TCreator creator) {
    if (m_script) m_script->RegisterWindowType(name, creator);
}

bool TWindowManager::SetLabelTranslation(bool translate) {
    return m_script ? m_script->SetLabelTranslation(translate) : false;
}

void TWindowManager::RunScriptInWindow(TWindow* window, const str& text) {
    if (!m_script) return;
    // The push and pop enclose the script text, so windows it creates get this window as their
    // creation parent and the former one is restored afterwards.
    m_script->PushCreationParent(window);
    m_script->DoLuaString(text);
    m_script->PopCreationParent();
}

// --- Update and draw -----------------------------------------------------------------------

bool TWindowManager::Idle() {
    TPlatform* platform = TPlatform::PeekInstance();
    if (!platform) return false;
    // Tasks run with 0 here and with 1 in Draw. Of the modal windows only the top one has its
    // tasks run, so those of covered windows stand still. Deletion comes last, after the tasks and
    // messages that may have closed windows.
    if (TTaskList* tasks = platform->GetTaskList()) tasks->Update(0);
    ProcessMessages();
    if (TModalWindow* top = GetTopModal()) top->RunTasks(0);
    DestroyPendingWindows();
    return true;
}

bool TWindowManager::Draw() {
    m_stackChanged = false;
    TPlatform* platform = TPlatform::PeekInstance();
    m_lastDrawTime = platform ? platform->GetTime() : 0;
    if (!GetTopModal()) return false;
    if (platform && platform->IsDeviceReady()) {
        if (TTaskList* tasks = platform->GetTaskList()) tasks->Update(1);
        if (TModalWindow* top = GetTopModal()) top->RunTasks(1);
    }
    // Cleared again because the tasks above may have changed the stack. That happened before
    // drawing, and a flag left set would make DrawModalStack skip the frame; from here on it marks
    // changes made while drawing.
    m_stackChanged = false;
    TRenderer* renderer = TRenderer::GetInstance();
    if (!renderer->BeginDraw()) return false;
    renderer->ClearDepth(1.0f);
    m_changed = false;
    DrawWindows();
    renderer->EndDraw();
    return true;
}

void TWindowManager::DrawWindows() {
    DrawModalStack(0);
    // Overlays come after the modal stack and so lie above it. Drawing one may remove another,
    // hence the copy and the check.
    const std::vector<TWindow*> overlays(m_overlays.begin(), m_overlays.end());
    for (TWindow* overlay : overlays)
        if (std::find(m_overlays.begin(), m_overlays.end(), overlay) != m_overlays.end())
            overlay->DrawTree(0);
    if (m_hoverHighlight && m_hover) DrawHoverHighlight();
}

void TWindowManager::DrawHoverHighlight() {
    TRenderer* renderer = TRenderer::PeekInstance();
    if (!renderer || !m_screen) return;
    const TRect screen = m_screen->GetScreenRect();
    renderer->PushClipRect(screen);
    renderer->PushViewport(screen);
    const TRect r = m_hover->GetScreenRect();
    const TVec4 yellow(1, 1, 0, 1);
    // Four strips, two pixels wide, lie inside the window's edges: for a right edge of 110 the
    // right strip covers 108 to 110.
    renderer->FillRect(TRect(r.left, r.top, r.right, r.top + 2), yellow);
    renderer->FillRect(TRect(r.right - 2, r.top, r.right, r.bottom), yellow);
    renderer->FillRect(TRect(r.left, r.bottom - 2, r.right, r.bottom), yellow);
    renderer->FillRect(TRect(r.left, r.top, r.left + 2, r.bottom), yellow);
    renderer->PopViewport();
    renderer->PopClipRect();
}

// Mode 2 draws just the top modal window, as does m_topModalOnly in any mode; mode 1 draws the
// stack without its top. Nothing is drawn while the device is not ready.
void TWindowManager::DrawModalStack(int mode) {
    TPlatform* platform = TPlatform::PeekInstance();
    if (m_stackChanged || !platform || m_stack.empty() || !platform->IsDeviceReady()) return;
    TModalWindow* top = m_stack.front();
    if (mode == 2 || m_topModalOnly) {
        top->DrawTree(mode);
        return;
    }
    // Windows below the topmost modal window that covers the whole screen are not drawn.
    const std::vector<TModalWindow*> stack(m_stack.begin(), m_stack.end()); // top first
    // Without a covering window, drawing starts at the bottom of the stack.
    size_t start = stack.size() - 1;
    if (m_screen) {
        const TRect screen = m_screen->GetScreenRect();
        // The search runs from the top, so the uppermost cover decides. If only the second of four
        // windows covers the screen, start is 1 and the two below it are left out.
        for (size_t i = 0; i < stack.size(); ++i) {
            if (stack[i]->HasFlags(TWindow::kOpaqueCover) &&
                ContainsRect(stack[i]->GetScreenRect(), screen)) {
                start = i;
                break;
            }
        }
    }
    // Draws from the bottom up. The test decrements before the body runs, so the unsigned index
    // cannot wrap inside it: a start of 1 visits 1, then 0, and ends.
    for (size_t i = start + 1; i-- > 0;) {
        if (mode == 1 && stack[i] == top) continue;
        stack[i]->DrawTree(mode);
        // Drawing can change the stack or lose the device, and the copy may then hold windows that
        // have left the stack.
        if (!platform->IsDeviceReady() || m_stackChanged) return;
    }
}

} // namespace TS50
