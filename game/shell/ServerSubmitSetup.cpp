/*
 * Builds one line of Lua assignments from the current player's preferences and the high-score
 * client, each ended by a semicolon so that the next can follow it.
 */
#include "game/shell/ServerSubmitSetup.h"

#include "core/online/THvHiscores.h"
#include "core/script/LuaStringLiteral.h"
#include "core/system/TPrefsDB.h"
#include "game/shell/TSettings.h"

namespace TS50 {

str GetLuaServerSubmitSetupVars(bool medals) {
    TSettings* settings = TSettings::Instance();
    // An empty chunk assigns nothing, so the scripts' globals keep the values they had.
    if (!settings) return str();
    TPrefsDB* prefs = settings->GetPrefs();
    THvHiscores* hiscores = settings->GetHiscores();
    str chunk =
        "gNameEdit = " + LuaStringLiteral(prefs->GetString("_anonusername", str(), prefs->GetCurrentUser())) +
        "; ";
    str account, password;
    // The account is used only if this reports true; the password is fetched with it but never
    // enters the chunk.
    const bool saved = hiscores->GetSavedLogin(account, password);
    chunk += "gAccountEdit = " + LuaStringLiteral(saved ? account : str()) + "; ";
    chunk += "gPassEdit = ''; ";
    chunk += saved ? "gRemember = true; " : "gRemember = false; ";
    if (medals) {
        chunk += "gMedalsMode = true; ";
    } else {
        chunk += "gMedalsMode = false; ";
        int score = 0;
        hiscores->GetPlayerScore(THvHiscores::kBestScore, &score, nullptr, nullptr);
        chunk += str::Printf("gEligibleScore = %d; ", score);
    }
    return chunk;
}

} // namespace TS50
