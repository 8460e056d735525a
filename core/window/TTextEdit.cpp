/*
 * Keeps an edited string with a caret and shows it through the base text window, as escaped markup
 * with a blinking cursor. Characters come in through OnChar and keys through OnKeyDown; they
 * change m_editText and m_caret, then RefreshDisplay rebuilds what is shown. EditCommand is the
 * hook that is asked before typing, pasting, erasing with backspace or moving the caret. Fields of
 * one modal window share a ring, a list that Tab walks to pass on the focus.
 */
#include "core/window/TTextEdit.h"

#include "core/system/TClock.h"
#include "core/system/TKeyCode.h"
#include "core/system/TPlatform.h"
#include "core/window/FontCache.h"
#include "core/window/TMessage.h"
#include "core/window/TModalWindow.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowSpider.h"
#include "core/window/TWindowStyle.h"

#include <algorithm>

namespace TS50 {

namespace {

constexpr unsigned kCharBackspace = 8;
constexpr unsigned kCharTab = 9;
constexpr unsigned kCharEnter = 13;
constexpr unsigned kCharEscape = 27;

// Finds the first other edit field under a modal window that already has a ring.
class TextSpider : public TWindowSpider {
public:
    explicit TextSpider(const TTextEdit* self) : m_self(self) {}

    // Returning false stops the search. Otherwise the window's own children are walked, and a find
    // among them is passed up as false too.
    bool Process(TWindow* window) override {
        if (TTextEdit* field = CheckedCast<TTextEdit>(window)) {
            // A field without a ring is passed over, as it has nothing to share.
            if (field != m_self && !field->GetFocusRing().empty()) {
                found = field;
                return false;
            }
        }
        window->Walk(*this);
        return found == nullptr;
    }

    TTextEdit* found = nullptr;

private:
    const TTextEdit* m_self;
};

// The text without any of the given characters.
str Without(const str& text, const str& characters) {
    str result;
    for (int i = 0; i < text.Length(); ++i) {
        const unsigned c = text.CharAt(i);
        // Control characters below 32, such as line breaks and tabs, are dropped as well.
        if (c >= 32 && characters.FindChar(c) < 0) result += c;
    }
    return result;
}

} // namespace

TTextEdit::TTextEdit() : TText(false), m_blinkClock(TClock::Create()) {
    SetConstructionFlags(kFocusable);
    m_blinkClock->Resume();
}

TTextEdit::~TTextEdit() {
    // The ring holds plain pointers, so a field has to take itself out, or Tab in another field
    // would reach a destroyed one.
    if (m_ring) m_ring->erase(std::remove(m_ring->begin(), m_ring->end(), this), m_ring->end());
}

TWindow* TTextEdit::Create() {
    return new TTextEdit();
}

TClassId TTextEdit::ClassId() {
    return ClassIdOf(&TTextEdit::Create);
}

const char* TTextEdit::GetTypeName() const {
    return "TTextEdit";
}

bool TTextEdit::IsA(TClassId id) const {
    return id == ClassId() || TText::IsA(id);
}

bool TTextEdit::IsKindOf(TClassId id) const {
    return IsA(id);
}

bool TTextEdit::OnActivate() {
    JoinFocusRing();
    return TText::OnActivate();
}

void TTextEdit::Init(const TWindowStyle& style) {
    JoinFocusRing();
    // The initial label is the edit text as it stands, never a string-table key.
    TWindowManager* manager = TWindowManager::PeekInstance();
    const bool canTranslate = manager && manager->GetScript();
    const bool translate = canTranslate && manager->SetLabelTranslation(false);
    TText::Init(style);
    // The option belongs to the manager, so the old value is put back; otherwise later labels
    // would lose their translation.
    if (canTranslate) manager->SetLabelTranslation(translate);

    // The base Init has already stored the label, so the length limit and the ignored characters
    // do not apply to it. SetPassword refreshes at once and replaces the shown label with stars.
    if (style.GetBool("password", false)) SetPassword(true);
    m_lengthLimit = style.GetInt("length", kDefaultLengthLimit);
    SetIgnoredCharacters(style.GetString("ignore", ""));
    SetUtf8(style.GetBool("utf8", true));
}

void TTextEdit::Draw() {
    JoinFocusRing();
    TText::Draw();
}

bool TTextEdit::Update() {
    RefreshDisplay();
    return true;
}

void TTextEdit::OnGainFocus(TWindow* previous) {
    m_hasFocus = true;
}

void TTextEdit::OnLoseFocus() {
    m_hasFocus = false;
}

void TTextEdit::SetText(const str& text) {
    // The text is taken as given, without the checks typed characters go through. Before Init
    // there is no graphic, so it is stored but not shown.
    m_editText = text;
    m_caret = m_editText.Length();
    RefreshDisplay();
}

str TTextEdit::GetText() const {
    // The real text, even when the display shows stars or a cursor.
    return m_editText;
}

void TTextEdit::SetPassword(bool password) {
    m_password = password;
    RefreshDisplay();
}

// Answers whether the caller may go ahead and changes no text itself. Enter and Tab get false
// here, so Enter stays unhandled and Tab moves the focus.
bool TTextEdit::EditCommand(int kind, unsigned character) {
    switch (kind) {
    case kInsertChar: {
        const TTextGraphic* graphic = GetGraphic();
        const str face = graphic ? graphic->GetFace() : str(TTextGraphic::kDefaultFace);
        if (m_editText.Length() < m_lengthLimit &&
            TTextGraphic::GetSharedFontCache().HasGlyph(face, character, true))
            return true;
        // A character refused for length or for want of a glyph is reported as having no effect,
        // so a subclass can respond.
        EditCommand(kNoEffect, character);
        return false;
    }
    case kMoveOrErase:
    case kPaste:
        return true;
    default:
        return false;
    }
}

std::vector<TTextEdit*> TTextEdit::GetFocusRing() const {
    return m_ring ? *m_ring : std::vector<TTextEdit*>();
}

void TTextEdit::JoinFocusRing() {
    // Cheap once the ring exists, so Init, OnActivate, Draw and OnKeyDown can all call it until a
    // modal window is found.
    if (m_ring) return;
    TModalWindow* modal = GetModalWindow();
    if (!modal) return;
    // The periodic update makes the cursor blink.
    ScheduleUpdate(kUpdateInterval, 1);
    TextSpider spider(this);
    modal->Walk(spider);
    if (spider.found) {
        // The pointer is shared, not the list copied, so every member sees the new field. Tab
        // order is therefore the order of joining.
        m_ring = spider.found->m_ring;
        if (std::find(m_ring->begin(), m_ring->end(), this) == m_ring->end()) m_ring->push_back(this);
    } else {
        m_ring = std::make_shared<TRing>(TRing{this});
    }
}

void TTextEdit::RefreshDisplay() {
    str shown;
    if (m_password) {
        // One star for each character, so the caret position fits the stars too.
        for (int i = 0; i < m_editText.Length(); ++i)
            shown += str("*");
    } else {
        shown = m_editText;
    }

    // The field shows what was typed, never markup made of it.
    str display = TTextGraphic::EscapeMarkup(shown);
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (manager && manager->GetFocus() == this) {
        // The cursor is hidden for the first part of each blink period and shown for the rest; the
        // screen is invalidated only when that state flips.
        const bool cursorShown = m_blinkClock->GetTime() % kBlinkPeriod >= kBlinkHidden;
        if (cursorShown != m_cursorShown) {
            m_cursorShown = cursorShown;
            manager->InvalidateScreen();
        }
        // The two halves are escaped apart and the cursor tag is put between them, so the tag
        // works as markup while typed text does not.
        if (cursorShown && m_editable)
            display = TTextGraphic::EscapeMarkup(shown.Substr(0, m_caret)) + "<cursor>" +
                      TTextGraphic::EscapeMarkup(shown.Substr(m_caret));
    }
    // Calls the base version by name: the field's own SetText would store the markup as edit text
    // and call back here without end.
    TText::SetText(display);
}

// Gives 0 for a character left unhandled, 1 for one swallowed without being inserted and 2 for one
// to insert. A password field lets characters above 127 through to the later test even without
// UTF-8.
int TTextEdit::FilterCharacter(unsigned character) const {
    if (character < 32) return 1;
    if (character > 127 && !m_utf8 && !m_password) return 0;
    if (!m_ignored.IsEmpty() && m_ignored.FindChar(character) >= 0) return 1;
    return 2;
}

bool TTextEdit::InsertCharacter(unsigned character) {
    // The display is left to the caller, so that Paste can insert many characters and refresh
    // once.
    if (!EditCommand(kInsertChar, character)) return false;
    m_editText.Insert(m_caret, str(character));
    ++m_caret;
    return true;
}

bool TTextEdit::OnChar(const str& text) {
    if (!m_editable || text.IsEmpty()) return false;
    // Only the first character of the text is used.
    const unsigned character = text.CharAt(0);
    bool handled = true;
    switch (character) {
    case kCharEscape:
        return false;
    case kCharEnter:
        handled = EditCommand(kEnter, character);
        break;
    case kCharTab:
        handled = EditCommand(kTab, character);
        // Reached when EditCommand did not take the Tab. The method then returns false and posts
        // no change message.
        if (!handled) FocusNextInRing();
        break;
    case kCharBackspace:
        if (m_caret == 0) {
            handled = EditCommand(kNoEffect, character);
        } else if ((handled = EditCommand(kMoveOrErase, character))) {
            // The command may have changed the text (a subclass clearing it): check again.
            if (m_caret > 0) {
                m_editText.Erase(m_caret - 1, 1);
                --m_caret;
            }
            RefreshDisplay();
        }
        break;
    default:
        switch (FilterCharacter(character)) {
        case 0:
            return false;
        case 1:
            break;
        default:
            handled = InsertCharacter(character);
            if (handled) RefreshDisplay();
        }
    }
    if (!handled) return false;
    if (TWindowManager* manager = TWindowManager::PeekInstance())
        manager->PostMessage(new TMessage(kTextEditChanged, GetName(), nullptr));
    return true;
}

bool TTextEdit::OnKeyDown(int8_t key, int modifiers) {
    JoinFocusRing();
    // Going through the unsigned byte keeps a negative key small: -1 becomes 255, not a huge
    // number.
    const unsigned keyValue = static_cast<uint8_t>(key);
    if (key == kKeyLeft) {
        if (m_caret == 0) {
            // At the start there is nowhere to go, yet the key still counts as handled.
            EditCommand(kNoEffect, keyValue);
        } else if (EditCommand(kMoveOrErase, keyValue)) {
            m_caret = std::max(0, m_caret - 1);
            RefreshDisplay();
        }
        return true;
    }
    if (key == kKeyRight) {
        if (m_caret >= m_editText.Length()) {
            EditCommand(kNoEffect, keyValue);
        } else if (EditCommand(kMoveOrErase, keyValue)) {
            m_caret = std::min(m_editText.Length(), m_caret + 1);
            RefreshDisplay();
        }
        return true;
    }
    if (key == kKeyDelete) {
        if (m_caret < m_editText.Length()) {
            // The character after the caret goes, so the caret stays where it is.
            m_editText.Erase(m_caret, 1);
            RefreshDisplay();
        } else {
            EditCommand(kNoEffect, keyValue);
        }
        return true;
    }
    // 'Z' is 90, so letter keys go on to the tests below.
    if (key >= 91) return false;
    if (key == kKeyPaste || (key == 'V' && (modifiers & kModControl))) {
        Paste();
        return true;
    }
    // A plain key is claimed here, while its character arrives through OnChar; with Control, Alt
    // or the extended modifier it is left to others.
    return (modifiers & (kModControl | kModAlt | kModExtended)) == 0;
}

void TTextEdit::Paste() {
    if (!EditCommand(kPaste, 0)) return;
    TPlatform* platform = TPlatform::PeekInstance();
    const str clipboard = platform ? platform->GetClipboardText() : str();
    // Without UTF-8 a single character outside ASCII rejects the whole clipboard, and the old text
    // stays.
    if (clipboard.IsEmpty() || !(m_utf8 || clipboard.IsAscii())) return;

    // Cut first, then filtered: with a limit of 5 and "-" ignored, "ab-cdef" becomes "ab-cd" and
    // then "abcd".
    const str text = Without(clipboard.Substr(0, std::max(0, m_lengthLimit)), m_ignored);
    // A paste replaces the whole text. It is emptied first because InsertCharacter measures the
    // current length against the limit.
    m_editText = str();
    m_caret = 0;
    // Every pasted character passes the checks a typed one does.
    for (int i = 0; i < text.Length(); ++i) {
        const unsigned character = text.CharAt(i);
        if (FilterCharacter(character) == 2) InsertCharacter(character);
    }
    RefreshDisplay();
}

void TTextEdit::FocusNextInRing() {
    TWindowManager* manager = TWindowManager::PeekInstance();
    if (!m_ring || !manager) return;
    const auto self = std::find(m_ring->begin(), m_ring->end(), this);
    if (self == m_ring->end()) return;
    const size_t count = m_ring->size();
    const size_t index = static_cast<size_t>(self - m_ring->begin());
    // Starts after this field and wraps round without coming back to it: from index 2 of 3 it
    // tries 0, then 1. Inactive fields are skipped, and if none is active the focus stays.
    for (size_t step = 1; step < count; ++step) {
        TTextEdit* next = (*m_ring)[(index + step) % count];
        if (next->IsActive()) {
            manager->SetFocus(next);
            return;
        }
    }
}

} // namespace TS50
