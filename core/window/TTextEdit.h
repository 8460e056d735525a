#pragma once

#include "core/window/TText.h"

#include <memory>
#include <vector>

namespace TS50 {

class TClock;

// The one-line edit field: a text window whose shown text is built from an edit string, with
// a blinking cursor mark, optionally masked as a password. The edit fields under one modal
// window form a focus ring through which Tab moves the focus. EditCommand lets subclasses
// allow or refuse each kind of edit. Main thread only.
class TTextEdit : public TText {
public:
    // The kinds EditCommand is asked about.
    static constexpr int kInsertChar = 0;
    static constexpr int kMoveOrErase = 1; // Backspace, Left or Right
    static constexpr int kEnter = 2;
    static constexpr int kTab = 3;
    static constexpr int kPaste = 4;
    static constexpr int kNoEffect = 5; // notification: a key had no effect

    static constexpr int kDefaultLengthLimit = 10;
    static constexpr int kBlinkPeriod = 800;
    static constexpr int kBlinkHidden = 401; // the mark is hidden in the first part of a period
    static constexpr int kUpdateInterval = 200;

    TTextEdit();
    ~TTextEdit() override;

    // The factory of window type "TextEdit" and this class's type tag.
    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    bool OnActivate() override;
    void Init(const TWindowStyle& style) override;
    void Draw() override;
    bool Update() override;
    bool OnChar(const str& character) override;
    bool OnKeyDown(int8_t key, int modifiers) override;
    void OnGainFocus(TWindow* previous) override;
    void OnLoseFocus() override;
    // The edit text (not the shown text); setting it puts the caret at its end.
    void SetText(const str& text) override;
    str GetText() const override;
    // Whether an edit of the kind may happen (kind 0: the character to insert).
    virtual bool EditCommand(int kind, unsigned character);

    void SetPassword(bool password);
    bool IsPassword() const { return m_password; }
    void SetIgnoredCharacters(const str& characters) { m_ignored = characters; }
    void SetUtf8(bool allowed) { m_utf8 = allowed; }
    void SetLengthLimit(int limit) { m_lengthLimit = limit; }
    int GetLengthLimit() const { return m_lengthLimit; }
    void SetEditable(bool editable) { m_editable = editable; }
    bool IsEditable() const { return m_editable; }
    int GetCaret() const { return m_caret; }
    bool HasFocus() const { return m_hasFocus; }

    // The edit fields of this field's focus ring, in joining order (empty before it joins).
    std::vector<TTextEdit*> GetFocusRing() const;
    // Joins the ring of the edit fields under the same modal window (once).
    void JoinFocusRing();
    // Rebuilds the shown text: password stars, and the cursor mark while it blinks on.
    void RefreshDisplay();

private:
    using TRing = std::vector<TTextEdit*>;

    // The checks a typed character passes before EditCommand is asked: 0 refused, 1 handled
    // without a change, 2 may be inserted.
    int FilterCharacter(unsigned character) const;
    bool InsertCharacter(unsigned character);
    void FocusNextInRing();
    void Paste();

    int m_lengthLimit = kDefaultLengthLimit;
    std::shared_ptr<TRing> m_ring;
    str m_editText;
    int m_caret = 0;
    bool m_editable = true;
    bool m_utf8 = true;
    bool m_password = false;
    bool m_cursorShown = false;
    str m_ignored;
    std::shared_ptr<TClock> m_blinkClock;
    bool m_hasFocus = false;
};

} // namespace TS50
