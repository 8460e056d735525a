/*
 * Sends a score or medals to the high-score client and follows the request to its end. A script
 * call starts the request and schedules Update, which polls until the client reports failure or
 * success. Failure leaves the dialog open with an error, while success leaves a result for the
 * scripts and closes it. Apart from that, OnMessage shows the submit button only when there is
 * something to send.
 */
#include "game/shell/TServerSubmit.h"

#include "core/online/THvHiscores.h"
#include "core/script/LuaBind.h"
#include "core/script/TWindowScript.h"
#include "core/system/TPrefsDB.h"
#include "core/window/TButton.h"
#include "core/window/TMessage.h"
#include "core/window/TModalWindow.h"
#include "core/window/TText.h"
#include "core/window/TWindowManager.h"
#include "game/shell/TSettings.h"

namespace TS50 {

namespace {

// Submission modes of the high-score client.
constexpr int kSubmitMedals = 2;
constexpr int kSubmitScore = -1;
constexpr int kPollInterval = 20;

void InvalidateScreen() {
    if (TWindowManager* manager = TWindowManager::PeekInstance()) manager->InvalidateScreen();
}

} // namespace

TServerSubmit::TServerSubmit() {
    TSettings* settings = TSettings::Instance();
    // May be null without settings; SubmitToServer and Update then return at once, so nothing is
    // sent or polled.
    m_hiscores = settings ? settings->GetHiscores() : nullptr;
    if (TWindowScript* script = TWindowManager::PeekScript())
        script->RegisterFunction("SubmitToServer", this, &TServerSubmit::SubmitToServer);
}

TServerSubmit::~TServerSubmit() {
    // The function is bound to this dialog, so it must not stay callable after the dialog is gone.
    if (TWindowScript* script = TWindowManager::PeekScript())
        ClearLuaFunctionOf(script->GetOwnState(), "SubmitToServer", this);
}

TWindow* TServerSubmit::Create() {
    return new TServerSubmit();
}

TClassId TServerSubmit::ClassId() {
    return ClassIdOf(&TServerSubmit::Create);
}

const char* TServerSubmit::GetTypeName() const {
    return "TServerSubmit";
}

bool TServerSubmit::IsA(TClassId id) const {
    return id == ClassId() || TWindow::IsA(id);
}

bool TServerSubmit::IsKindOf(TClassId id) const {
    return IsA(id);
}

// An account takes precedence: if both name and account are filled in, the name is neither sent
// nor remembered.
void TServerSubmit::SubmitToServer(const str& name, const str& account, const str& password, bool remember,
                                   bool medals) {
    if (!m_hiscores) return;
    const int mode = medals ? kSubmitMedals : kSubmitScore;
    if (!account.IsEmpty()) {
        // A typed password is used as it is. The saved one steps in only if the field is empty,
        // "remember" is set and the saved account equals the entered one: with a login saved for
        // "ann", entering "bob" and no password submits an empty password.
        str login = password;
        // The scripts only learn that a login is saved; its password stays here.
        str savedAccount, savedPassword;
        if (login.IsEmpty() && remember && m_hiscores->GetSavedLogin(savedAccount, savedPassword) &&
            savedAccount == account)
            login = savedPassword;
        m_hiscores->Submit(account, login, remember, mode);
    } else {
        if (TSettings* settings = TSettings::Instance()) {
            TPrefsDB* prefs = settings->GetPrefs();
            // Stored under the key that GetLuaServerSubmitSetupVars reads, so this name fills the
            // field when the current player next opens the dialog.
            prefs->SetString("_anonusername", name, prefs->GetCurrentUser(), true);
        }
        // Sent with an empty password and without remembering, since there is no login to keep.
        m_hiscores->Submit(name, str(), false, mode);
    }
    // Tells the description that a request is under way, before the first poll can report a
    // result.
    if (TWindowScript* script = TWindowManager::PeekScript()) script->CallFunction("SwitchModes", true);
    ScheduleUpdate(kPollInterval, 1);
}

// The return value steers the repeating task: true asks for another poll, false ends it. A status
// other than failed or done counts as still running.
bool TServerSubmit::Update() {
    if (!m_hiscores) return false;
    str message;
    bool qualified = false;
    const int status = m_hiscores->CheckRequest(message, qualified);
    if (status == THvHiscores::kFailed) {
        // Each widget is optional; a description without one of them still gets the rest of the
        // change, and the polling ends either way.
        if (auto* error = CheckedCast<TText>(FindChildWindow("submiterror", -1))) {
            error->SetShown(true);
            error->SetText(message);
        }
        if (TWindow* connecting = FindChildWindow("submitconnect", -1)) connecting->SetShown(false);
        if (TWindow* ok = FindChildWindow("submiterrorok", -1)) ok->SetShown(true);
        InvalidateScreen();
        return false;
    }
    if (status == THvHiscores::kDone) {
        // The result is set before the dialog closes, so that it is already there for a script
        // that goes on after the closing.
        if (TWindowScript* script = TWindowManager::PeekScript())
            script->SetGlobalString("gReturnValue", qualified ? "qualified" : "success");
        TModalWindow* modal = GetModalWindow();
        TWindowManager* manager = TWindowManager::PeekInstance();
        // Closes by the tag of the modal window this dialog belongs to, not whichever is on top.
        if (modal && manager) manager->CloseModal(modal->GetTag());
        return false;
    }
    return true;
}

bool TServerSubmit::OnMessage(TMessage* message) {
    if (message->GetKind() != TMessage::kTextEditChanged) return false;
    auto holdsText = [this](const char* name) {
        // A missing field, or a window that isn't a text, counts as empty.
        auto* edit = CheckedCast<TText>(FindChildWindow(name, -1));
        return edit && !edit->GetText().IsEmpty();
    };
    // Both fields are read anew whichever one changed, so clearing the name keeps the button while
    // the account still holds text.
    const bool can = holdsText("nameedit") || holdsText("accountedit");
    if (TWindow* submit = FindChildWindow("submittoserver", -1)) {
        // When the button hides it is also told that the mouse has left, so that it doesn't come
        // back still looking pointed at.
        submit->SetShown(can);
        if (!can)
            if (auto* button = CheckedCast<TButton>(submit)) button->OnMouseLeave();
    }
    InvalidateScreen();
    return true;
}

} // namespace TS50
