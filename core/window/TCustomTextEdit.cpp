/*
 * Adds typing sounds, a one-time clearing of the initial text and a dependent window to the base
 * edit field. Key commands arrive in EditCommand and clicks in OnMouseUp; both first call
 * ClearInitialText, which the m_cleared flag stops from acting twice. After a command the base
 * class accepts, typed characters and backspaces also update the dependent window.
 */
#include "core/window/TCustomTextEdit.h"

#include "core/sound/TSound.h"
#include "core/sound/TSoundInstance.h"
#include "core/window/TModalWindow.h"
#include "core/window/TWindowManager.h"
#include "core/window/TWindowStyle.h"

namespace TS50 {

namespace {
constexpr unsigned kCharBackspace = 8;
constexpr const char* kTypingSoundFormat = "audio/sfx/sfx_typing_%02d.ogg?group=0";
// The list ends with nullptr because AddAssets is given no count. The names must equal what
// kTypingSoundFormat yields for 1 to 4, since GetSound is asked by that name.
const char* const kTypingSounds[] = {
    "audio/sfx/sfx_typing_01.ogg?group=0",
    "audio/sfx/sfx_typing_02.ogg?group=0",
    "audio/sfx/sfx_typing_03.ogg?group=0",
    "audio/sfx/sfx_typing_04.ogg?group=0",
    nullptr,
};
} // namespace

TCustomTextEdit::TCustomTextEdit() {
    m_typingSounds.AddAssets(kTypingSounds);
}

TCustomTextEdit::~TCustomTextEdit() = default;

TWindow* TCustomTextEdit::Create() {
    return new TCustomTextEdit();
}

TClassId TCustomTextEdit::ClassId() {
    return ClassIdOf(&TCustomTextEdit::Create);
}

const char* TCustomTextEdit::GetTypeName() const {
    return "TCustomTextEdit";
}

bool TCustomTextEdit::IsA(TClassId id) const {
    return id == ClassId() || TTextEdit::IsA(id);
}

bool TCustomTextEdit::IsKindOf(TClassId id) const {
    return IsA(id);
}

void TCustomTextEdit::Init(const TWindowStyle& style) {
    // Without the key the flag starts true, so ClearInitialText does nothing and the text stays.
    m_cleared = !style.GetBool("clearinitial", false);
    m_enableWindow = style.GetString("enablewindow", "");
    TTextEdit::Init(style);
}

bool TCustomTextEdit::OnMouseUp(const TPoint& point) {
    // The click that clears the text is used up here and does not reach the base class.
    if (ClearInitialText()) return true;
    return TTextEdit::OnMouseUp(point);
}

bool TCustomTextEdit::EditCommand(int kind, unsigned character) {
    ClearInitialText();
    if (!TTextEdit::EditCommand(kind, character)) return false;
    if (kind == kInsertChar) {
        // The same sequence of sounds in every field: the generator keeps its fixed seed.
        const int n = static_cast<int>(m_random.RandomReal53() * 4.0) + 1;
        if (std::shared_ptr<TSound> sound = m_typingSounds.GetSound(str::Printf(kTypingSoundFormat, n)))
            sound->Play(false, 0.0f);
        UpdateEnableWindow(+1);
    } else if (kind == kMoveOrErase && character == kCharBackspace) {
        UpdateEnableWindow(-1);
    }
    return true;
}

void TCustomTextEdit::UpdateEnableWindow(int change) {
    if (m_enableWindow.IsEmpty()) return;
    TModalWindow* modal = GetModalWindow();
    TWindow* window = modal ? modal->FindChildWindow(m_enableWindow, -1) : nullptr;
    if (!window) return;
    const uint32_t shownAndEnabled = kVisible | kEnabled;
    // With a change of -1, a length of 1 gives 0 and hides the window, while a length of 2 keeps
    // it shown.
    if (GetText().Length() + change > 0)
        window->SetFlags(window->GetFlags() | shownAndEnabled);
    else
        window->SetFlags(window->GetFlags() & ~shownAndEnabled);
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
}

bool TCustomTextEdit::ClearInitialText() {
    if (m_cleared) return false;
    m_cleared = true;
    SetText(str());
    return true;
}

} // namespace TS50
