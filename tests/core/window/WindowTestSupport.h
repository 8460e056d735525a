#pragma once

// Windows that record what happens to them, a recorder of window-less messages, a button
// stand-in for the modal windows' default, cancel and hot keys, and a fixture with a window
// manager, a 640 x 480 screen and a readable trace log.

#include "core/script/TWindowScript.h"
#include "core/window/TMessage.h"
#include "core/window/TMessageHandler.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <string>
#include <vector>

namespace TS50::test {

using TLog = std::vector<std::string>;

inline std::string At(const char* who, const char* what, const TPoint& p) {
    return std::string(who) + ":" + what + "@" + std::to_string(p.x) + "," + std::to_string(p.y);
}

// Logs every event it gets as "name:what@x,y" (or "name:what"); answers true for the kinds
// listed in `handles`; runs `action` (if any) on each event first.
class Probe : public TWindow {
public:
    Probe(const char* name, TRect rect, TLog* log, uint32_t fixedFlags = 0) : m_log(log) {
        SetName(name);
        SetConstructionFlags(fixedFlags);
        MoveTo(rect.left, rect.top);
        SetSize(rect.right - rect.left, rect.bottom - rect.top);
    }

    bool OnMouseDown(const TPoint& p) override { return Note("down", p); }
    bool OnMouseUp(const TPoint& p) override { return Note("up", p); }
    bool OnMouseMove(const TPoint& p) override { return Note("move", p); }
    bool OnMouseLeave() override { return Note("leave"); }
    bool OnChar(const str& c) override { return Note(("char" + std::to_string(c.CharAt(0))).c_str()); }
    bool OnKeyDown(int8_t key, int) override { return Note(("key" + std::to_string(key)).c_str()); }
    bool OnMessage(TMessage* m) override {
        return Note(("msg:" + std::string(m->GetCommand().CStr())).c_str());
    }
    void Draw() override { Note("draw"); }
    void PostDraw() override { Note("postdraw"); }
    void OnModalPopped() override { Note("popped"); }
    void OnGainFocus(TWindow*) override { Note("focus"); }

    std::set<std::string> handles;
    std::function<void(const std::string& what)> action;

private:
    bool Note(const char* what, const TPoint& p) { return Record(what, At(GetName().CStr(), what, p)); }
    bool Note(const char* what) { return Record(what, std::string(GetName().CStr()) + ":" + what); }
    bool Record(const std::string& what, const std::string& entry) {
        if (m_log) m_log->push_back(entry);
        if (action) action(what);
        return handles.count(what) != 0;
    }
    TLog* m_log;
};

// A modal window that logs like a probe.
class ProbeModal : public TModalWindow {
public:
    ProbeModal(const char* name, TRect rect, TLog* log) : m_log(log) {
        SetName(name);
        MoveTo(rect.left, rect.top);
        SetSize(rect.right - rect.left, rect.bottom - rect.top);
    }
    void Draw() override {
        if (m_log) m_log->push_back(std::string(GetName().CStr()) + ":draw");
    }
    bool OnMessage(TMessage* m) override {
        if (m_log) m_log->push_back(std::string(GetName().CStr()) + ":msg:" + m->GetCommand().CStr());
        return TModalWindow::OnMessage(m);
    }

private:
    TLog* m_log;
};

// A button stand-in: "press" and "click" are logged, and the press answers `pressResult`.
class FakeButton : public Probe {
public:
    using Probe::Probe;
    static TClassId ClassId() { return ClassIdOf(&FakeButton::ClassId); }
    bool IsA(TClassId id) const override { return id == ClassId() || Probe::IsA(id); }
    bool pressResult = true;

    static void Install() {
        TModalWindow::TButtonOps ops;
        ops.buttonClass = ClassId();
        ops.press = [](TWindow* w) { return static_cast<FakeButton*>(w)->Press(); };
        ops.click = [](TWindow* w) { return static_cast<FakeButton*>(w)->Click(); };
        TModalWindow::SetButtonOps(ops);
    }
    bool Press() {
        Log("press");
        return pressResult;
    }
    bool Click() {
        Log("click");
        return true;
    }
    TLog* log = nullptr;

private:
    void Log(const char* what) {
        if (log) log->push_back(std::string(GetName().CStr()) + ":" + what);
    }
};

// Records window-less messages as "kind:command" and consumes them.
class MessageRecorder : public TMessageHandler {
public:
    explicit MessageRecorder(TLog* log) : m_log(log) {}
    bool Handle(TMessage* m) override {
        m_log->push_back(std::to_string(m->GetKind()) + ":" + m->GetCommand().CStr());
        return true;
    }

private:
    TLog* m_log;
};

// Hands the manager one input event, as the platform does.
inline void SendEvent(TWindowManager& manager, int kind, int x, int y, int value = 0, int modifiers = 0) {
    TEvent event;
    event.kind = kind;
    event.x = x;
    event.y = y;
    event.value = value;
    event.modifiers = modifiers;
    manager.HandleEvent(event);
}

class WindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        FakeButton::Install();
        TWindowManager::SetSwallowNextChar(false);
        manager = new TWindowManager();
        manager->AddMessageHandler(new MessageRecorder(&messages));
        screen = new ProbeModal("screen", TRect(0, 0, 640, 480), &log);
        manager->SetScreenWindow(screen);
    }
    void TearDown() override {
        delete manager;
        TModalWindow::SetButtonOps({});
    }

    std::string ReadLog() const { return traceLog.Text(); }
    static int Count(const std::string& text, const std::string& part) {
        return int(support::TTraceLogCapture::CountIn(text, part));
    }

    // A dialog pushed on the stack at the given screen rectangle.
    ProbeModal* PushDialog(const char* name, TRect rect) {
        auto* dialog = new ProbeModal(name, rect, &log);
        manager->PushModal(dialog);
        return dialog;
    }
    Probe* Add(TWindow* parent, const char* name, TRect rect, uint32_t fixedFlags = 0) {
        auto* probe = new Probe(name, rect, &log, fixedFlags);
        parent->AddChild(probe, false);
        return probe;
    }
    void Send(int kind, int x, int y, int value = 0, int modifiers = 0) {
        SendEvent(*manager, kind, x, y, value, modifiers);
    }
    void Key(int kind, int value, int modifiers = 0) { Send(kind, 0, 0, value, modifiers); }

    TWindowManager* manager = nullptr;
    ProbeModal* screen = nullptr;
    TLog log;
    TLog messages;
    support::TTestFolder folder{"window"};
    support::TTraceLogCapture traceLog{folder / "log"};
};

// A window test with the window script attached to the manager; the file layer reads from disk,
// so that scripts can load files.
class ScriptedWindowTest : public WindowTest {
protected:
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        WindowTest::SetUp();
        script = new TWindowScript();
        manager->SetScript(script);
    }
    void TearDown() override {
        WindowTest::TearDown();
        delete script;
    }

    TWindowScript* script = nullptr;
};

} // namespace TS50::test
