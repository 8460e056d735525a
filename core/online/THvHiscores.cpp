/*
 * Carries a score or medal submission from the records held in memory to the server and writes the
 * outcome back into those records and the cache file. Construction settles the key, the server
 * address and whether a stub library takes the requests. Submit then checks the name and password,
 * builds the XML and starts either the HTTP request or the library call. The caller polls
 * CheckRequest, which hands a finished reply to HandleReply to mark scores and medals as
 * submitted. The pending-medal and current-table members link the two halves, so SetPlayerInfo has
 * to come before Submit, and Submit before the polling.
 */
#include "core/online/THvHiscores.h"

#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/files/TFile.h"
#include "core/online/THiscoreCache.h"
#include "core/online/THiscoreReply.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TSimpleHttp.h"
#include "core/system/Settings.h"
#include "core/system/TCipher.h"
#include "core/system/TLibraryModule.h"
#include "core/system/XmlText.h"

#include <cctype>
#include <cstring>
#include <string>
#include <tinyxml.h>
#include <type_traits>

namespace TS50 {

namespace {

constexpr const char* kServerLibraryName = "hvservlet_stub.so";
constexpr const char* kDefaultServerUrl = "https://www.redlark.example/go/hiscore";
constexpr const char* kServerOverrideFile = "hiscoreserver.txt";
// Looked for anywhere in the raw reply text by HandleReply, to tell a rejected login from other
// failures.
constexpr const char* kInvalidLogin = "hiscore.error.invalidUsernameOrPassword";
// Put in front by Send, because printing a single element gives no declaration of its own.
constexpr const char* kXmlDeclaration = "<?xml version=\"1.0\"?>\n";

// Why a submission was not sent.
constexpr const char* kNameNotAscii = "The account name may hold only plain ASCII characters.";
constexpr const char* kNothingToSubmit = "There is no score or medal to submit.";
constexpr const char* kPasswordNotSecure =
    "The password was not sent: the high-score server's address is not secure (https).";

// The prefix must be given in lower case, since only the text's bytes are lowered before the
// comparison. A text shorter than the prefix ends in a NUL that matches no prefix character, so
// the loop returns false before it could read past the end.
bool StartsWithNoCase(const str& text, const char* prefix) {
    const char* bytes = text.CStr();
    for (size_t i = 0; prefix[i]; ++i)
        if (std::tolower(static_cast<unsigned char>(bytes[i])) != prefix[i]) return false;
    return true;
}

std::string Printed(const TiXmlElement& element, bool compact) {
    TiXmlPrinter printer;
    // Stream printing drops the indentation and line breaks, so that elements can be joined into
    // one text.
    if (compact) printer.SetStreamPrinting();
    element.Accept(&printer);
    return printer.Str();
}

// One "medal" element per medal: its name and per value, and with withType the game mode of a
// medal earned per game mode. The XML library escapes every value.
void AddMedalElements(TiXmlElement& parent, const std::vector<TMedalRecord>& medals, bool withType) {
    for (const TMedalRecord& record : medals) {
        TiXmlElement medal("medal");
        medal.SetAttribute("name", record.name.CStr());
        medal.SetAttribute("per", record.per.CStr());
        // The mode is written only for a medal whose per value is "type"; a medal with per "game"
        // gets just its name and per, even with withType.
        if (withType && record.per == str("type")) medal.SetAttribute("type", record.mode.CStr());
        parent.InsertEndChild(medal);
    }
}

// The same elements as one text, for the stub library.
std::string MedalElementsText(const std::vector<TMedalRecord>* medals, bool withType) {
    // A null list gives an empty text, so callers can pass the result of FindMedals without
    // checking it.
    if (!medals) return std::string();
    TiXmlElement holder("medals");
    AddMedalElements(holder, *medals, withType);
    std::string text;
    // Only the children are printed. The holder element exists just to own them, and its tag never
    // reaches the library.
    for (const TiXmlElement* medal = holder.FirstChildElement(); medal; medal = medal->NextSiblingElement())
        text += Printed(*medal, true);
    return text;
}

} // namespace

// The stub library's entry points (texts are NUL-terminated 8-bit strings, handles 32-bit).
struct THvHiscores::TServerLibrary {
    using TCreate = int32_t (*)();
    using TLoadDefinitions = int32_t (*)(int32_t);
    using TSetServerInfo = int32_t (*)(int32_t, const char*, const char*, const char**, int32_t, const char**,
                                       int32_t);
    using TSubmitScore = int32_t (*)(int32_t, const char*, const char*, const char*, const char*, const char*,
                                     const char*, const char*, int32_t, const char*, const char*);
    using TSubmitMedals = int32_t (*)(int32_t, const char*, const char*, const char*, const char*,
                                      const char*, const char*);
    using TGetStatus = int32_t (*)(int32_t);
    using TGetContents = const char* (*)(int32_t);
    using TFree = int32_t (*)(int32_t);

    // Runs before the members are destroyed, so the module is still held when freeServer, a
    // pointer into it, is called.
    ~TServerLibrary() {
        if (hasServer) freeServer(server);
    }

    std::unique_ptr<TLibraryModule> module;
    TCreate create = nullptr;
    TLoadDefinitions loadDefinitions = nullptr;
    TSetServerInfo setServerInfo = nullptr;
    TSubmitScore submitScore = nullptr;
    TSubmitMedals submitMedals = nullptr;
    TGetStatus getStatus = nullptr;
    TGetContents getContents = nullptr;
    TFree freeServer = nullptr;
    int32_t server = 0;
    // Says that create was called. The handle alone cannot tell, as 0 is also the value before any
    // call.
    bool hasServer = false;
};

// The order matters: the cipher needs the key, LoadCache needs the cipher, and LoadServerLibrary
// passes the game handle and key on to the library. The default address is set before
// ReadServerOverride, which replaces it only when its file names another one.
THvHiscores::THvHiscores(bool cacheEnabled) : m_cacheEnabled(cacheEnabled) {
    m_key = GetSetting(Setting::kEncryptionKey);
    if (m_key.IsEmpty()) TraceLog("ERROR: No encryption key set before THvHiscores construction!");
    m_serverUrl = kDefaultServerUrl;
    m_http = std::make_unique<TSimpleHttp>();
    m_cipher = std::make_unique<TCipher>(m_key);
    m_gameHandle = GetSetting(Setting::kHvGameHandle);
    if (m_gameHandle.IsEmpty()) m_gameHandle = GetSetting(Setting::kGameName);
    m_version = GetSetting(Setting::kVersion);
    LoadCache();
    LoadServerLibrary();
    ReadLocalSettings();
    ReadServerOverride();
}

// Defined here and not in the header because the unique_ptr members need the complete types of the
// HTTP client, the cipher and the library, which the header only declares.
THvHiscores::~THvHiscores() = default;

bool THvHiscores::HasServerLibrary() const {
    return m_library != nullptr;
}

void THvHiscores::LoadServerLibrary() {
    if (m_library) return;
    TOnlineLink* link = TOnlineLink::PeekCurrent();
    const str folder = GetSetting(Setting::kProgramDir);
    // Without an online link or a program folder there is nowhere to load from; m_library stays
    // null and requests go over HTTP.
    if (!link || folder.IsEmpty()) return;
    auto library = std::make_unique<TServerLibrary>();
    library->module = link->OpenLibrary(folder, kServerLibraryName);
    if (!library->module) return;
    // The folder can be set on the command line: the log says where the library came from.
    TraceLog(str::Printf("%s loaded from %s (setting \"programdir\").", kServerLibraryName, folder.CStr()));
    // Stores the symbol in the given pointer, cast to that pointer's own type, and says whether it
    // was found.
    auto find = [&](auto& entry, const char* name) {
        entry = reinterpret_cast<std::remove_reference_t<decltype(entry)>>(library->module->GetSymbol(name));
        return entry != nullptr;
    };
    // These two entry points are optional: their results are ignored here, and each pointer is
    // tested before it is called.
    find(library->loadDefinitions, "HiscoreServer_LoadServerDefFile");
    find(library->setServerInfo, "HiscoreServer_SetServerInfo");
    // The single & evaluates all six lookups even after one has failed, and complete is true only
    // when every one succeeded.
    const bool complete = find(library->create, "HiscoreServer_CreateLocalServer") &
                          find(library->submitScore, "HiscoreServer_SubmitScore") &
                          find(library->submitMedals, "HiscoreServer_SubmitMedals") &
                          find(library->getStatus, "HiscoreServer_GetStatus") &
                          find(library->getContents, "HiscoreServer_GetContents") &
                          find(library->freeServer, "HiscoreServer_FreeLocalServer");
    // The half-filled library is dropped on return. Its hasServer is still false, so the
    // destructor does not call a freeServer that may be null.
    if (!complete) {
        TraceLog(str::Printf("%s lacks an entry point; high scores go over HTTP.", kServerLibraryName));
        return;
    }
    library->server = library->create();
    library->hasServer = true;
    // Tests the setting itself and not m_gameHandle, which may have fallen back to the game name.
    // Without the setting the library loads its own definitions; with it, the modes and medals are
    // described from numbered settings.
    if (GetSetting(Setting::kHvGameHandle).IsEmpty()) {
        if (library->loadDefinitions) library->loadDefinitions(library->server);
    } else {
        std::vector<str> modes, medals;
        // Numbering starts at 1 and ends at the first empty name: with names 1, 2 and 4 set, only
        // 1 and 2 are taken.
        for (int i = 1;; ++i) {
            str name = GetSetting(Setting::kHvGameModeName.Numbered(i));
            if (name.IsEmpty()) break;
            modes.push_back(name);
        }
        for (int i = 1;; ++i) {
            str name = GetSetting(Setting::kHvGameMedalName.Numbered(i));
            if (name.IsEmpty()) break;
            medals.push_back(name);
        }
        // The library wants arrays of C strings. They are gathered only once modes and medals are
        // complete, since a later push_back could move the strings these pointers refer to. Both
        // vectors must outlive the call below.
        std::vector<const char*> modeTexts, medalTexts;
        for (const str& mode : modes)
            modeTexts.push_back(mode.CStr());
        for (const str& medal : medals)
            medalTexts.push_back(medal.CStr());
        if (!modes.empty() && library->setServerInfo)
            library->setServerInfo(library->server, m_gameHandle.CStr(), m_key.CStr(), modeTexts.data(),
                                   static_cast<int32_t>(modeTexts.size()),
                                   medalTexts.empty() ? nullptr : medalTexts.data(),
                                   static_cast<int32_t>(medalTexts.size()));
    }
    // Set last, so a non-null m_library means that every required entry point was found and a
    // server was created. The rest of the class chooses between library and HTTP by this pointer
    // alone.
    m_library = std::move(library);
}

void THvHiscores::ReadLocalSettings() {
    // Both values are reset before the file is opened, so a missing or unreadable file leaves no
    // fixed language and no default error.
    m_languageFixed = false;
    m_defaultError = str();
    TFile file;
    if (!file.Open("settings.xml", kFileRead)) return;
    std::string bytes(file.GetLength(), '\0');
    // Cut to the bytes really read, so that a short read does not hand trailing NULs to the
    // parser.
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    TiXmlDocument document;
    ParseXmlText(document, bytes.data(), bytes.size(), "settings.xml");
    const TiXmlElement* settings = document.FirstChildElement("settings");
    if (!settings) return;
    // The element's presence is what fixes the language: an empty one still blocks later
    // SetPlayerInfo calls, with an empty language. GetText gives null for an element without text,
    // hence the test.
    if (const TiXmlElement* language = settings->FirstChildElement("hiscorelanguage")) {
        m_language = language->GetText() ? language->GetText() : "";
        m_languageFixed = true;
    }
    if (const TiXmlElement* error = settings->FirstChildElement("hiscoredefaulterror"))
        m_defaultError = error->GetText() ? error->GetText() : "";
}

// The first line of "hiscoreserver.txt" in the program folder, without its line end.
void THvHiscores::ReadServerOverride() {
    TFile* file = FileOpen(str("::") + GetSetting(Setting::kProgramDir) + kServerOverrideFile, kFileRead);
    if (!file) return;
    // Zeroed, so that if no line can be read the text is empty and the default address stays.
    char line[512] = {};
    FileGets(file, line, sizeof line);
    FileClose(file);
    std::string url = line;
    // Strips the line end together with any trailing blanks; leading blanks stay part of the
    // address.
    while (!url.empty() && std::isspace(static_cast<unsigned char>(url.back())))
        url.pop_back();
    if (!url.empty()) m_serverUrl = url.c_str();
}

void THvHiscores::SetPlayerInfo(int kind, const str& value) {
    if (kind == kLanguage && !m_languageFixed) m_language = value;
    // The last login belonged to the previous player. Kept, it would make FindReplyRow look for
    // the wrong account's row.
    if (kind == kPlayerName) {
        m_player = value;
        m_lastLogin = str();
    }
    if (kind == kGameModeName) m_gameMode = value;
}

// Leaves the reason in m_refusal, which CheckRequest tests before any request status. It returns
// false so that callers can refuse and return in one statement.
bool THvHiscores::Refuse(const char* reason) {
    m_refusal = reason;
    // Nothing of an earlier request may answer for this one.
    m_http->SetRequest(str(), false, str());
    m_httpReply.reset();
    return false;
}

bool THvHiscores::MayCarryPassword(const str& password) {
    return password.IsEmpty() || m_library || StartsWithNoCase(m_serverUrl, "https://");
}

bool THvHiscores::Submit(const str& name, const str& password, bool remember, int flags) {
    // Clears the reason of an earlier refusal, which would otherwise make CheckRequest fail for
    // this submission too.
    m_refusal = str();
    if (!name.IsAscii()) {
        TraceLog(str::Printf("ERROR -------- ERROR -------- Invalid User name %s", name.CStr()));
        return Refuse(kNameNotAscii);
    }
    // Only the low eight bits count: -1 becomes 255, which has both the score and the medal bit
    // set.
    const auto bits = static_cast<uint8_t>(flags);
    if (bits & kSubmitScore) return SubmitScore(name, password, remember, (bits & kSubmitMedals) != 0);
    if (bits & kSubmitMedals) {
        const std::vector<TMedalRecord>* medals = m_records.FindMedals(m_player);
        if (medals && !medals->empty()) {
            // SubmitMedals takes no list of its own; it reads whose medals to send from these two
            // members, so they are set first.
            m_pendingMedals = m_player;
            m_hasPendingMedals = true;
            return SubmitMedals(name, password, remember);
        }
    }
    return Refuse(kNothingToSubmit);
}

// Starts the POST afresh with the parameters common to both kinds of submission. It must come
// before Send, which adds the enciphered XML to the same request and starts it.
void THvHiscores::PrepareRequest(const char* action) {
    m_http->SetRequest(m_serverUrl, true, str());
    m_http->AddParameter("lang", m_language);
    m_http->AddParameter("ver", "1.0");
    m_http->AddParameter("game", m_gameHandle);
    m_http->AddParameter("action", action);
}

// Over HTTP: the request's XML, enciphered as text, as one parameter of the prepared request.
void THvHiscores::Send(const char* parameter, const TiXmlElement& request) {
    const std::string text = kXmlDeclaration + Printed(request, false);
    m_http->AddParameter(parameter, m_cipher->EncryptString(str(text.c_str())));
    // With the library, the HTTP request is built but never started; the calling method passes the
    // same submission to the library itself.
    if (m_library) return;
    // A reader of this request's own: one still parsing for an earlier request is not touched.
    m_httpReply = std::make_shared<THiscoreReply>();
    // Attached before Start, as the worker may finish at any time afterwards. The shared pointer
    // keeps the reply object alive for both the worker and this class.
    m_http->SetReplyReader(m_httpReply);
    m_http->Start(1);
}

// Sends the player's entry for the current game mode, with the medals if asked. Without an entry
// it falls back to a medal submission, and without medals either it refuses.
bool THvHiscores::SubmitScore(const str& name, const str& password, bool remember, bool withMedals) {
    m_hasPendingMedals = false;
    // The table is remembered by name because the caller may choose another game mode before the
    // reply arrives. HandleReply marks entries in this table, not in the one current by then.
    m_currentTable = m_gameMode;
    m_hasCurrentTable = m_records.FindTable(m_gameMode) != nullptr;
    // With false the entry is taken whether or not it was submitted before; GetPlayerScore passes
    // true when it wants only an unsubmitted one.
    const TScoreEntry* entry = m_records.FindEntry(m_gameMode, m_player, false);
    const std::vector<TMedalRecord>* medals = m_records.FindMedals(m_player);
    if (!entry) {
        if (withMedals && medals && !medals->empty()) {
            m_pendingMedals = m_player;
            m_hasPendingMedals = true;
            return SubmitMedals(name, password, remember);
        }
        return Refuse(kNothingToSubmit);
    }
    // Checked before anything is prepared, so a refused password is neither put in a request nor
    // remembered.
    if (!MayCarryPassword(password)) return Refuse(kPasswordNotSecure);

    PrepareRequest("submit");
    TiXmlElement score("score");
    score.SetAttribute("guid", entry->guid.CStr());
    score.SetAttribute("name", name.CStr());
    // A submission without a password carries no password attribute and leaves no last login, so
    // FindReplyRow then falls back to a remembered account or the player's name.
    if (!password.IsEmpty()) {
        score.SetAttribute("password", password.CStr());
        m_lastLogin = name;
    } else {
        m_lastLogin = str();
    }
    score.SetAttribute("type", m_gameMode.CStr());
    if (!m_gameHandle.IsEmpty()) score.SetAttribute("game", m_gameHandle.CStr());
    score.SetAttribute("score", entry->score);
    if (!entry->data.IsEmpty()) score.SetAttribute("data", entry->data.CStr());
    if (!entry->version.IsEmpty()) score.SetAttribute("ver", entry->version.CStr());
    // Medals go along only with a password. Without one the score is sent alone, and the medals
    // are not pending, so a good reply does not mark them as submitted.
    if (withMedals && !password.IsEmpty() && medals && !medals->empty()) {
        AddMedalElements(score, *medals, false);
        m_pendingMedals = m_player;
        m_hasPendingMedals = true;
    }
    Send("score", score);
    // The library gets the values as plain arguments and the medals as one text, empty when none
    // are pending. Like the XML above, it leaves out the medals' game modes.
    if (m_library) {
        const std::string medalText =
            MedalElementsText(m_hasPendingMedals ? m_records.FindMedals(m_pendingMedals) : nullptr, false);
        m_library->submitScore(m_library->server, m_gameHandle.CStr(), m_gameMode.CStr(), name.CStr(),
                               password.CStr(), entry->guid.CStr(), entry->version.CStr(), entry->data.CStr(),
                               entry->score, m_key.CStr(), medalText.c_str());
    }
    // Makes HandleReply read the coming reply as the answer to a submission.
    m_requestKind = 0;
    RememberLogin(name, password, remember);
    return true;
}

// Sends the medals of the player named in m_pendingMedals, reached either from Submit or from
// SubmitScore when there is no score. Unlike a score, each medal earned per game mode also names
// its mode here.
bool THvHiscores::SubmitMedals(const str& name, const str& password, bool remember) {
    if (!name.IsAscii()) {
        TraceLog(str::Printf("ERROR -------- ERROR -------- Invalid User name %s", name.CStr()));
        return Refuse(kNameNotAscii);
    }
    if (!MayCarryPassword(password)) return Refuse(kPasswordNotSecure);
    // Null when nothing is pending or the player has no medals; both the XML and the library text
    // then hold no medal elements.
    const std::vector<TMedalRecord>* pending =
        m_hasPendingMedals ? m_records.FindMedals(m_pendingMedals) : nullptr;
    PrepareRequest("medals");
    TiXmlElement medals("medals");
    medals.SetAttribute("name", name.CStr());
    medals.SetAttribute("password", password.CStr());
    if (!m_gameHandle.IsEmpty()) medals.SetAttribute("game", m_gameHandle.CStr());
    m_lastLogin = name;
    if (pending) AddMedalElements(medals, *pending, true);
    Send("medals", medals);
    if (m_library) {
        const std::string medalText = MedalElementsText(pending, true);
        m_library->submitMedals(m_library->server, m_gameHandle.CStr(), m_gameMode.CStr(), name.CStr(),
                                password.CStr(), medalText.c_str(), m_key.CStr());
    }
    m_requestKind = 0;
    RememberLogin(name, password, remember);
    return true;
}

// The player's choice reaches the cache at once: a login the player asked to forget is not left
// on disk until some later save.
void THvHiscores::RememberLogin(const str& name, const str& password, bool remember) {
    // The copy lets the cache be written only on a real change: submitting twice with the same
    // remembered account saves once, and forgetting an account that was not remembered saves
    // nothing.
    const THiscoreRecords::TLogins before = m_records.logins;
    if (remember)
        m_records.logins[m_player] = TSavedLogin{m_player, name, password};
    else
        m_records.logins.erase(m_player);
    if (m_records.logins != before) SaveCache();
}

// The most specific text wins: the message taken from a reply, then the default from the local
// settings, then the built-in connection error.
str THvHiscores::ErrorText() const {
    if (!m_message.IsEmpty()) return m_message;
    if (!m_defaultError.IsEmpty()) return m_defaultError;
    return kConnectError;
}

int THvHiscores::CheckRequest(str& error, bool& accepted) {
    // Set at once, so that the caller reads false on every path except an accepted score.
    accepted = false;
    if (!m_refusal.IsEmpty()) {
        error = m_refusal;
        return kFailed;
    }
    // The library's status is compared with the HTTP client's constants, so both must use the same
    // numbers for running and finished.
    const int status = m_library ? m_library->getStatus(m_library->server) : m_http->GetStatus();
    if (status == TSimpleHttp::kRunning) return kWaiting;
    if (status == TSimpleHttp::kFinished && !m_library) {
        // The HTTP client kept at most a few kB, and its worker parsed them.
        const char* contents = m_http->GetData();
        m_reply = contents ? contents : "";
        // The worker has already parsed this reply, so a frame only applies it. The raw text is
        // still kept in m_reply, because HandleReply searches it for error strings.
        if (m_httpReply) return HandleReply(*m_httpReply, error, accepted);
        return HandleReply(THiscoreReply(m_reply.CStr()), error, accepted);
    }
    if (status == TSimpleHttp::kFinished) {
        // The library's reply is held to the HTTP client's limit before it is copied or parsed.
        const char* contents = m_library->getContents(m_library->server);
        // Looks at one byte more than the limit, so that a reply of exactly the limit is told from
        // a longer one: the first gives a length equal to the limit and is accepted, the second
        // gives limit + 1 and is not read.
        const size_t length = contents ? strnlen(contents, TSimpleHttp::kMaxMemoryReplyBytes + 1) : 0;
        if (length <= TSimpleHttp::kMaxMemoryReplyBytes) {
            m_reply = str(contents ? contents : "", static_cast<int>(length));
            return HandleReply(THiscoreReply(m_reply.CStr()), error, accepted);
        }
        TraceLog(str::Printf("High-score reply larger than %zu bytes: not read",
                             TSimpleHttp::kMaxMemoryReplyBytes));
    }
    // Reached when the request failed or the library's reply was too long. No reply was read in
    // either case, so m_message is not consulted.
    error = m_defaultError.IsEmpty() ? str(kConnectError) : m_defaultError;
    return kFailed;
}

int THvHiscores::HandleReply(const THiscoreReply& reply, str& error, bool& accepted) {
    const bool verbose = GetSettingBool(Setting::kHiscoreVerbose);
    switch (m_requestKind) {
    case 0:
        if (reply.CheckStatus(m_message, verbose)) {
            // A reply without a "medals" element answers for the score. All of the player's
            // entries in the remembered table are then marked as submitted, not just the one sent,
            // and accepted is true only if the reply holds a "score" element.
            if (!reply.HasChild("medals")) {
                if (m_hasCurrentTable)
                    if (TScoreTable* table = m_records.FindTable(m_currentTable))
                        for (TScoreEntry& entry : table->entries)
                            if (entry.name == m_player) entry.submitted = true;
                SaveCache();
                accepted = reply.HasChild("score");
            }
            // Cleared once the medals are marked, so that a later reply cannot mark them again on
            // behalf of this submission.
            if (m_hasPendingMedals) {
                if (std::vector<TMedalRecord>* medals = m_records.FindMedals(m_pendingMedals))
                    for (TMedalRecord& medal : *medals)
                        medal.submitted = true;
                m_hasPendingMedals = false;
                SaveCache();
            }
            return kDone;
        }
        // The server rejected the login, so the remembered account is dropped and will not be
        // offered again by GetSavedLogin. The file is written only if erase removed something.
        if (m_reply.Find(kInvalidLogin) >= 0 && m_records.logins.erase(m_player)) SaveCache();
        error = ErrorText();
        return kFailed;
    case 1:
        if (reply.ReadScores(m_replyTable, m_accountRow, m_message, verbose)) return kDone;
        if (m_reply.Find("Missing required parameter: type") >= 0)
            m_message = "Score request failed because game mode is not valid";
        else if (m_categories.empty())
            m_message = "Score request failed because no category information has been received yet";
        error = ErrorText();
        return kFailed;
    case 2:
        if (reply.ReadTables(m_categories, m_message, verbose)) return kDone;
        error = ErrorText();
        return kFailed;
    default:
        return kDone;
    }
}

// Finds the player's own row in the last scores reply. The result points into m_replyTable and is
// good only until that table changes.
const TScoreEntry* THvHiscores::FindReplyRow() const {
    const std::vector<TScoreEntry>& rows = m_replyTable.entries;
    if (rows.empty()) return nullptr;
    // A row index that came with the reply is preferred, provided it lies within the rows.
    if (m_accountRow >= 0 && m_accountRow < static_cast<int>(rows.size())) return &rows[m_accountRow];
    // The row carries an account name, which may differ from the player's: the remembered account
    // is tried first, then the last login used, then the player's name.
    str login = m_player;
    if (const TSavedLogin* saved = m_records.FindLogin(m_player))
        login = saved->account;
    else if (!m_lastLogin.IsEmpty())
        login = m_lastLogin;
    auto table = m_records.tables.find(m_gameMode);
    if (table == m_records.tables.end()) return nullptr;
    for (const TScoreEntry& row : rows) {
        if (!(row.name == login)) continue;
        // An account may have several rows, so a row counts only if its guid is also in the local
        // table. The early break relies on local entries standing in falling order of score: for a
        // row of 700 and local scores 900, 700 and 500, the search ends at 500, after comparing
        // its guid.
        for (const TScoreEntry& local : table->second.entries) {
            if (local.guid == row.guid) return &row;
            if (local.score < row.score) break;
        }
    }
    return nullptr;
}

bool THvHiscores::GetPlayerScore(int kind, int* score, int* rank, str* data) {
    const TScoreEntry* row = nullptr;
    if (kind == kUnsubmittedScore)
        row = m_records.FindEntry(m_gameMode, m_player, true);
    else if (kind == kBestScore)
        row = m_records.FindEntry(m_gameMode, m_player, false);
    else if (kind == kReplyScore)
        row = FindReplyRow();
    // Returns before anything is written, so the caller's values stay as they were. Each output
    // may be null when it is not wanted.
    if (!row) return false;
    if (score) *score = row->score;
    if (rank) *rank = row->rank;
    if (data) *data = row->data;
    return true;
}

bool THvHiscores::GetSavedLogin(str& name, str& password) {
    const TSavedLogin* login = m_records.FindLogin(m_player);
    if (!login) return false;
    name = login->account;
    password = login->password;
    return true;
}

int THvHiscores::GetNumEarnedMedals() {
    const std::vector<TMedalRecord>* medals = m_records.FindMedals(m_player);
    return medals ? static_cast<int>(medals->size()) : 0;
}

int THvHiscores::GetNumMedalsToSubmit() {
    return m_records.CountMedalsToSubmit(m_player);
}

bool THvHiscores::GetMedalInfo(int index, str* name, int* type, str* mode, str* gameData) {
    const std::vector<TMedalRecord>* medals = m_records.FindMedals(m_player);
    // The index counts from 0 in the same list that GetNumEarnedMedals measures; any other index
    // gives false.
    if (!medals || index < 0 || index >= static_cast<int>(medals->size())) return false;
    const TMedalRecord& medal = (*medals)[static_cast<size_t>(index)];
    if (name) *name = medal.name;
    // Only the exact text "game" gives 0; every other per value counts as per game mode.
    if (type) *type = medal.per == str("game") ? 0 : 1;
    if (mode) *mode = medal.mode;
    if (gameData) *gameData = medal.gameData;
    return true;
}

void THvHiscores::RemoveUserScores(const str& player) {
    m_records.RemovePlayer(player);
    SaveCache();
}

void THvHiscores::LoadCache() {
    THiscoreCache::Load(THiscoreCache::kFileName, *m_cipher, m_records);
}

void THvHiscores::SaveCache() {
    // With the cache disabled, all changes stay in memory and the file is left untouched.
    if (m_cacheEnabled) THiscoreCache::Save(THiscoreCache::kFileName, m_records, *m_cipher);
}

} // namespace TS50
