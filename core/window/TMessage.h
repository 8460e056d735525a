#pragma once

#include "core/base/TClassId.h"
#include "core/base/str.h"
#include "core/window/TWindowRef.h"

#include <cstdint>

namespace TS50 {

class TWindow;

// Kinds of window messages; the script library names them the same way.
enum TMessageKind : int32_t {
    kMessageNone = 0,
    kCloseWindow = 1,   // command: a modal window's name or tag
    kDefaultAction = 2, // Enter or Escape that no default or cancel button took
    kButtonPress = 3,   // command: the button's name
    kPressAnyKey = 4,   // "mouse:up", "key:" + key name, "raw:" + character
    kQuitNow = 5,
    kModalClosed = 6, // command: the closed modal window's tag
    kTextEditChanged = 7,
    kCommandOnly = 8, // command: "LuaAction:" + button name
    kSliderValChanged = 9,
    kSliderMouseUp = 10,
    kSliderPageUp = 11,
    kSliderPageDown = 12,
    kLowMemoryWarning = 13,
    kUserMessageBase = 1000,
};

// A message between windows and to the GUI script: a kind, a command text and the window it is
// addressed to (null: routed by the window manager). Whoever consumes it deletes it.
class TMessage {
public:
    TMessage(int32_t kind = TS50::kMessageNone, const str& command = str(), TWindow* window = nullptr);
    TMessage(const TMessage&) = delete;
    TMessage& operator=(const TMessage&) = delete;

    // The kinds, also reachable as TMessage::kCloseWindow and so on.
    static constexpr int32_t kMessageNone = TS50::kMessageNone;
    static constexpr int32_t kCloseWindow = TS50::kCloseWindow;
    static constexpr int32_t kDefaultAction = TS50::kDefaultAction;
    static constexpr int32_t kButtonPress = TS50::kButtonPress;
    static constexpr int32_t kPressAnyKey = TS50::kPressAnyKey;
    static constexpr int32_t kQuitNow = TS50::kQuitNow;
    static constexpr int32_t kModalClosed = TS50::kModalClosed;
    static constexpr int32_t kTextEditChanged = TS50::kTextEditChanged;
    static constexpr int32_t kCommandOnly = TS50::kCommandOnly;
    static constexpr int32_t kSliderValChanged = TS50::kSliderValChanged;
    static constexpr int32_t kSliderMouseUp = TS50::kSliderMouseUp;
    static constexpr int32_t kSliderPageUp = TS50::kSliderPageUp;
    static constexpr int32_t kSliderPageDown = TS50::kSliderPageDown;
    static constexpr int32_t kLowMemoryWarning = TS50::kLowMemoryWarning;
    static constexpr int32_t kUserMessageBase = TS50::kUserMessageBase;

    // A message of kind 0 with no command and no window; also the class's type tag.
    static TMessage* Create();
    static TClassId ClassId();

    virtual const char* GetTypeName() const;
    virtual bool IsA(TClassId id) const;
    virtual bool IsKindOf(TClassId id) const;
    virtual ~TMessage();

    int32_t GetKind() const { return m_kind; }
    void SetKind(int32_t kind) { m_kind = kind; }
    const str& GetCommand() const { return m_command; }
    void SetCommand(const str& command) { m_command = command; }
    // Null once the window is destroyed: a message may outlive it (a script may keep it).
    TWindow* GetWindow() const { return m_window.Get(); }
    void SetWindow(TWindow* window) { m_window = window; }

private:
    int32_t m_kind;
    str m_command;
    TWindowRef m_window;
};

} // namespace TS50
