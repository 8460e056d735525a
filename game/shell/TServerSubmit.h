#pragma once

#include "core/base/str.h"
#include "core/window/TWindow.h"

namespace TS50 {

class THvHiscores;

// The high-score and medal submission dialog ("SubmitWindow"). The scripts' SubmitToServer hands
// the entered name, or an account with its password, to the high-score client and polls the
// request every 20 ms: a failure shows the client's message in "submiterror" (with
// "submiterrorok", hiding "submitconnect"); success sets the script global gReturnValue to
// 'qualified' or 'success' and closes the dialog. "submittoserver" shows only while "nameedit" or
// "accountedit" holds text.
class TServerSubmit : public TWindow {
public:
    TServerSubmit();
    ~TServerSubmit() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    // A key typed into an edit field shows or hides "submittoserver".
    bool OnMessage(TMessage* message) override;
    // Polls the request; false (the polling ends) once it failed or the dialog closed.
    bool Update() override;

    // Medals submits the current player's pending medals, otherwise the score. Without an account
    // the name is remembered for the next time. With "remember" and no password, the saved login
    // of that account is used: the scripts never hold a saved password.
    void SubmitToServer(const str& name, const str& account, const str& password, bool remember, bool medals);

private:
    THvHiscores* m_hiscores;
};

} // namespace TS50
