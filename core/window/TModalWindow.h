#pragma once

#include "core/base/THvLinkList.h"
#include "core/system/TTaskList.h"
#include "core/window/TWindow.h"

#include <map>
#include <memory>
#include <set>

namespace TS50 {

class TClock;
class TTask;

// The root of every tree on the modal stack: dialogs, the game's screens and the root screen.
// It keeps the windows that track the mouse, the children that cover it completely, a
// remembered focus window, the tasks and clock of the windows inside, and hot keys that press
// buttons by name. Enter and Escape press its default and cancel buttons; close messages close
// it; "http=" messages open web addresses.
class TModalWindow : public TWindow {
public:
    // How modal windows recognise and press buttons. The button class lives with the widgets
    // and installs these; without them no window counts as a button.
    struct TButtonOps {
        TClassId buttonClass = nullptr;
        bool (*press)(TWindow* button) = nullptr; // the press: messages and command
        bool (*click)(TWindow* button) = nullptr; // a full click: sound, press, toggling
    };
    static void SetButtonOps(const TButtonOps& ops);
    static const TButtonOps& GetButtonOps();
    // True when the window is a button.
    static bool IsButton(const TWindow* window);

    TModalWindow();
    ~TModalWindow() override;

    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    bool OnActivate() override;
    void PostChildrenInit(const TWindowStyle& style) override;
    bool OnMessage(TMessage* message) override;
    bool OnMouseDown(const TPoint& point) override;
    bool OnChar(const str& character) override;
    bool OnKeyDown(int8_t key, int modifiers) override;
    void OnGainFocus(TWindow* previous) override;
    // Registers (or, with an empty button name, removes) a hot key.
    virtual void SetHotKey(const str& key, const str& buttonName);

    // --- Mouse tracking ---
    void AddMouseTracking(TWindow* window);
    void RemoveMouseTracking(TWindow* window);
    bool IsTracking(const TWindow* window) const;
    const THvLinkList<TWindow*>& GetTrackingList() const { return m_tracking; }
    // Set whenever a window leaves the tracking list.
    bool IsTrackingChanged() const { return m_trackingChanged; }
    void SetTrackingChanged(bool changed) { m_trackingChanged = changed; }

    // --- Cover ---
    void SetCovering(TWindow* window, bool covers);
    bool IsCoveredBy(TWindow* window) const { return m_covering.count(window) != 0; }

    // --- Focus ---
    void SetFocusWindow(TWindow* window);
    TWindow* GetFocusWindow() const { return m_focusWindow; }

    // --- Tasks and clock ---
    void AddTask(TTask* task);
    void RunTasks(int phase);
    void DeleteTasks();
    TTaskList& GetTaskList() { return *m_tasks; }
    std::shared_ptr<TClock> GetClock() const { return m_clock; }

    // --- Hot keys ---
    void PressHotKeyButton(const str& name);
    // Lower-case, modifiers in the order shift-, ctrl-, alt-, a one-character key upper-cased;
    // "@" keys keep their "@" alone.
    static str NormaliseHotKey(const str& text);
    // The button name stored for the key, or the empty string.
    str GetHotKeyButton(const str& key) const;

private:
    THvLinkList<TWindow*> m_tracking;
    bool m_trackingChanged = false;
    std::unique_ptr<TTaskList> m_tasks;
    TWindow* m_focusWindow = nullptr;
    std::set<TWindow*> m_covering;
    std::shared_ptr<TClock> m_clock;
    std::map<str, str> m_hotKeys;
};

} // namespace TS50
