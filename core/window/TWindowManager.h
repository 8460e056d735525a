#pragma once

#include "core/base/str.h"
#include "core/system/TEvent.h"
#include "core/window/TPoint.h"

#include <list>
#include <memory>
#include <set>
#include <vector>

namespace TS50 {

class TLuaFunction;
class TMessage;
class TMessageHandler;
class TModalWindow;
class TScreenOverlay;
class TWindow;
class TWindowEventHook;
class TWindowScript;

// The single owner of the GUI's run-time state: the modal stack (the root screen at the
// bottom), the overlays, the windows waiting for destruction, the keyboard focus, the window
// under the mouse, the window-message queue and the GUI script. It routes input through the
// window tree, delivers messages, runs the top modal window's tasks and draws the stack.
// Handlers may push and pop modal windows, destroy windows and post messages while an event or
// a message is being handled. Main thread only.
class TWindowManager {
public:
    // Window-creation function of a class ("GenericCreate" calls it).
    using TCreator = TWindow* (*)();

    TWindowManager();
    ~TWindowManager();
    TWindowManager(const TWindowManager&) = delete;
    TWindowManager& operator=(const TWindowManager&) = delete;

    // The manager of this process (the one constructed last and not yet destroyed), or null.
    static TWindowManager* PeekInstance();
    // The script of that manager; null while there is no manager or it has no script.
    static TWindowScript* PeekScript();

    // --- Input and frames ---
    void HandleEvent(const TEvent& event);
    // Once per frame: platform tasks, messages, the top modal window's tasks, destruction.
    bool Idle();
    bool Draw();
    // The windows of one frame into whatever is being drawn (the screen or a render target): the
    // modal stack, the overlays and the hover highlight, with no task run. Draw calls it between
    // BeginDraw and EndDraw; a scripted player draws the frame it looks at with it.
    void DrawWindows();
    // Mode 0 draws the stack from the topmost covering modal window up; 1 skips the top window;
    // 2 draws the top window alone.
    void DrawModalStack(int mode);
    // Delivers one event to one window (point in its coordinates), passing unhandled events to
    // the window beneath and then to the parent; `noFocus` suppresses focus-on-click.
    bool DispatchToWindow(TWindow* window, const TEvent& event, bool noFocus);

    // --- Modal stack ---
    void PushModal(TModalWindow* window);
    void PopModal();
    // Pops down to and including the modal window of that name or tag; nothing when unknown.
    void CloseModal(const str& name);
    TModalWindow* GetTopModal() const;
    int GetModalDepth() const { return static_cast<int>(m_stack.size()); }
    void SetScreenWindow(TModalWindow* screen);
    TWindow* GetScreenWindow() const { return m_screen; }

    // --- Destruction ---
    // Defers the deletion of the window to the next update. The caller detaches it first.
    void SafeDestroyWindow(TWindow* window);
    bool IsPendingDestruction(const TWindow* window) const;
    void DestroyPendingWindows();
    // Called by every window's destructor.
    void OnWindowDestroyed(TWindow* window);
    void DestroyAllWindows();

    // --- Focus and hover ---
    // Answers whether the focus changed.
    bool SetFocus(TWindow* window);
    TWindow* GetFocus() const { return m_focus; }
    TWindow* GetHover() const { return m_hover; }

    // --- Overlays, listeners, handlers, hooks ---
    void AddOverlayWindow(TWindow* window);
    bool RemoveOverlayWindow(TWindow* window);
    void AddListener(TWindow* window) { m_listeners.insert(window); }
    void RemoveListener(TWindow* window) { m_listeners.erase(window); }
    // Takes ownership.
    void AddMessageHandler(TMessageHandler* handler);
    // Not owned.
    void SetEventHook(TWindowEventHook* hook) { m_eventHook = hook; }
    TWindowEventHook* GetEventHook() const { return m_eventHook; }
    void SetScreenOverlay(std::shared_ptr<TScreenOverlay> overlay) { m_screenOverlay = std::move(overlay); }
    const std::shared_ptr<TScreenOverlay>& GetScreenOverlay() const { return m_screenOverlay; }

    // --- Messages ---
    // Queues the message for the next delivery and takes ownership.
    void PostMessage(TMessage* message);
    void ProcessMessages();
    // Hands a message (owned from now on by the script) and/or a command to the GUI script.
    void OnScriptMessage(TMessage* message, TLuaFunction* function);
    int GetQueuedMessageCount() const { return static_cast<int>(m_messages.size()); }

    // --- Script ---
    void SetScript(TWindowScript* script);
    TWindowScript* GetScript() const { return m_script; }
    void RegisterWindowType(const str& name, TCreator creator);
    bool SetLabelTranslation(bool translate);
    void RunScriptInWindow(TWindow* window, const str& text);

    // --- Options ---
    void InvalidateScreen() { m_changed = true; }
    bool IsScreenChanged() const { return m_changed; }
    void SetTopModalOnly(bool only) { m_topModalOnly = only; }
    void SetHoverHighlight(bool highlight) { m_hoverHighlight = highlight; }
    void SetMouseButtonsBlocked(bool blocked) { m_mouseButtonsBlocked = blocked; }
    bool AreMouseButtonsBlocked() const { return m_mouseButtonsBlocked; }
    uint32_t GetLastDrawTime() const { return m_lastDrawTime; }

    // The character event after a hot key's key-down is dropped.
    static void SetSwallowNextChar(bool swallow);
    static bool GetSwallowNextChar();

private:
    void HandleMouseEvent(TModalWindow* top, const TEvent& event);
    void HandleMouseLeftGame(TModalWindow* top, const TEvent& event);
    void HandleKeyEvent(TModalWindow* top, const TEvent& event);
    void DispatchToListeners(const TEvent& event);
    // Runs the tracking pass; true when it finished the event.
    bool TrackMouse(TModalWindow* top, const TEvent& event);
    void LeaveTrackedWindows(TModalWindow* top);
    // Drops from the copy every window after `index` that the modal window no longer tracks.
    static void ResyncTracking(TModalWindow* top, std::vector<TWindow*>& copy, size_t index);
    void SetHover(TWindow* window);
    // Takes the window out of the listeners and every tracking list of the stack.
    void ForgetTracking(TWindow* window);
    void DrawHoverHighlight();

    std::shared_ptr<TScreenOverlay> m_screenOverlay;
    TWindow* m_screen = nullptr;
    bool m_stackChanged = false;
    uint32_t m_lastDrawTime = 0;
    std::list<TModalWindow*> m_stack; // front = top
    std::list<TWindow*> m_pending;
    std::list<TWindow*> m_overlays; // front first
    bool m_mouseButtonsBlocked = false;
    bool m_topModalOnly = false;
    bool m_changed = true;
    bool m_hoverHighlight = false;
    TWindow* m_hover = nullptr;
    TWindow* m_focus = nullptr;
    TWindowScript* m_script = nullptr;
    std::list<TMessage*> m_messages;
    std::list<TMessageHandler*> m_handlers;
    std::set<TWindow*> m_listeners;
    bool m_dispatchingListeners = false;
    TWindowEventHook* m_eventHook = nullptr;
};

} // namespace TS50
