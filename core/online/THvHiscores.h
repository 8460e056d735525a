#pragma once

#include "core/base/str.h"
#include "core/online/THiscoreRecords.h"

#include <cstdint>
#include <memory>
#include <vector>

class TiXmlElement;

namespace TS50 {

class TCipher;
class THiscoreReply;
class TLibraryModule;
class TSimpleHttp;

// The high-score and medal client: the local player's scores, medals and remembered accounts
// (kept in the cache file "user:hiscore.dat"), and submissions to the high-score server that run
// as requests the caller polls every frame with CheckRequest.
//
// Requests go to the server named by the first line of "hiscoreserver.txt" in the program folder
// (by default the maker's service, over https), as a form POST whose "score" or "medals" parameter
// is the request's XML enciphered with setting "encryptionkey". A stub library in the program
// folder ("hvservlet_stub.so") can take the requests instead; none ships.
//
// A password is sent only to an https server (or the stub library): over plain http a
// submission is refused and CheckRequest says why. A reply is parsed on the HTTP request's worker
// thread, never during a frame; a reply that does not parse, or is longer than a few kB, is a
// failed submission. The operations are virtual so that tests can
// watch the calls.
class THvHiscores {
public:
    // CheckRequest answers.
    static constexpr int kDone = 0;
    static constexpr int kWaiting = 1;
    static constexpr int kFailed = 2;
    // SetPlayerInfo kinds.
    static constexpr int kLanguage = 0;
    static constexpr int kPlayerName = 1;
    static constexpr int kGameModeName = 2;
    // GetPlayerScore kinds: the current player's first entry of the current game mode not yet
    // submitted; the player's row of the last scores reply; the player's first entry.
    static constexpr int kUnsubmittedScore = 0;
    static constexpr int kReplyScore = 1;
    static constexpr int kBestScore = 2;
    // Submit flags: bit 0 submits the score (with the medals when bit 1 is set too), bit 1 alone
    // the medals; -1 is both.
    static constexpr int kSubmitScore = 1;
    static constexpr int kSubmitMedals = 2;

    static constexpr const char* kConnectError = "Unable to connect to server. Please try again later.";

    // Reads the settings, the cache (when enabled), the stub library, the local settings
    // ("settings.xml": "hiscorelanguage", "hiscoredefaulterror") and "hiscoreserver.txt".
    explicit THvHiscores(bool cacheEnabled = true);
    // Cancels a running request. The cache is not saved.
    virtual ~THvHiscores();
    THvHiscores(const THvHiscores&) = delete;
    THvHiscores& operator=(const THvHiscores&) = delete;

    // kLanguage (unless the local settings fixed it), kPlayerName (which also forgets the last
    // login used) or kGameModeName; other kinds do nothing.
    virtual void SetPlayerInfo(int kind, const str& value);
    // Starts a submission; false when nothing was sent (a name that is not ASCII, nothing to
    // submit, a password for a server that is not https): CheckRequest then fails with the
    // reason. With remember the account is kept for the player, otherwise forgotten.
    virtual bool Submit(const str& name, const str& password, bool remember, int flags);
    // kWaiting, kFailed with the error text, or kDone with whether the score was accepted.
    virtual int CheckRequest(str& error, bool& accepted);

    // The score, rank and data of a row (GetPlayerScore kinds); false, and nothing written, when
    // there is none.
    virtual bool GetPlayerScore(int kind, int* score, int* rank, str* data);
    // Whether an account is remembered for the current player, and that account.
    virtual bool GetSavedLogin(str& name, str& password);
    virtual int GetNumEarnedMedals();
    virtual int GetNumMedalsToSubmit();
    // The current player's medal at that position: name, type (0 per game, 1 per game mode), game
    // mode and data. False, and nothing written, when there is none.
    virtual bool GetMedalInfo(int index, str* name, int* type, str* mode, str* gameData);
    // Removes the player's scores and medals and saves the cache; a remembered account stays.
    virtual void RemoveUserScores(const str& player);

    void LoadCache();
    void SaveCache();

    const str& GetPlayerName() const { return m_player; }
    const str& GetGameModeName() const { return m_gameMode; }
    const str& GetServerUrl() const { return m_serverUrl; }
    const THiscoreRecords& GetRecords() const { return m_records; }
    bool HasServerLibrary() const;

private:
    struct TServerLibrary;

    void LoadServerLibrary();
    void ReadLocalSettings();
    void ReadServerOverride();
    bool SubmitScore(const str& name, const str& password, bool remember, bool withMedals);
    bool SubmitMedals(const str& name, const str& password, bool remember);
    // Refuses the submission with a reason CheckRequest gives; false.
    bool Refuse(const char* reason);
    bool MayCarryPassword(const str& password);
    void PrepareRequest(const char* action);
    void Send(const char* parameter, const TiXmlElement& request);
    void RememberLogin(const str& name, const str& password, bool remember);
    int HandleReply(const THiscoreReply& reply, str& error, bool& accepted);
    str ErrorText() const;
    const TScoreEntry* FindReplyRow() const;

    str m_gameHandle;
    str m_key;
    str m_language = "en";
    str m_version;
    str m_player;
    str m_gameMode;
    int m_requestKind = 0;
    std::unique_ptr<TSimpleHttp> m_http;
    // The reply of the request over HTTP, parsed by the request's worker.
    std::shared_ptr<THiscoreReply> m_httpReply;
    std::vector<TScoreCategory> m_categories;
    str m_serverUrl;
    str m_message;
    str m_reply;
    str m_lastLogin;
    TScoreTable m_replyTable;
    int m_accountRow = -1;
    THiscoreRecords m_records;
    // The game mode whose table a score submission named, and the player whose medals are being
    // submitted.
    str m_currentTable;
    bool m_hasCurrentTable = false;
    str m_pendingMedals;
    bool m_hasPendingMedals = false;
    bool m_languageFixed = false;
    str m_defaultError;
    std::unique_ptr<TCipher> m_cipher;
    bool m_cacheEnabled;
    std::unique_ptr<TServerLibrary> m_library;
    // Why the last submission was refused; CheckRequest fails with it.
    str m_refusal;
};

} // namespace TS50
