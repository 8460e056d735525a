// The high-score client: what a submission sends (the form and its enciphered XML), how each kind
// of reply is taken and what it does to the records and the cache, what is refused and why, the
// stub library's route, and the whole trip against the loopback service over libcurl.
#include "core/online/THiscoreCache.h"
#include "core/online/THvHiscores.h"
#include "core/online/TOnlineLink.h"
#include "core/online/TSimpleHttpRequest.h"
#include "core/system/Settings.h"
#include "core/system/TCipher.h"
#include "platform/curl/TCurlTransport.h"
#include "platform/curl/TFakeHttpTransport.h"
#include "tests/support/TAssetFolder.h"
#include "tests/support/TLoopbackServer.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>
#include <tinyxml.h>

#include <chrono>
#include <fstream>
#include <map>
#include <string>
#include <thread>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;
using support::TAssetFolder;
using support::TLoopbackServer;
using support::TTraceLogCapture;
using TReply = TFakeHttpTransport::TReply;

// One key serves the client's setting, the cipher over the cache file and the loopback service, so
// what the client enciphers can be read back here.
constexpr const char* kKey = "aGlzY29yZXM=";
// The mode of every seeded score row and of Ada's medals. Cy's medal belongs to a different one.
constexpr const char* kMode = "tumbleset-skeleton_gamemode1";

// Splits a form body at each '&' and undoes the percent escapes in the values. Names are taken as
// they stand, and a '+' is not turned into a space.
std::map<std::string, std::string> Form(const std::string& body) {
    std::map<std::string, std::string> form;
    size_t at = 0;
    while (at <= body.size()) {
        // The last pair has no '&' after it, so find gives npos and the body's size stands in. For
        // "lang=en&ver=1.0" the first pass has end 7 and at 8, the second has end 15 and at 16,
        // which is past the size and ends the loop.
        const size_t end = std::min(body.find('&', at), body.size());
        const std::string pair = body.substr(at, end - at);
        const size_t equals = pair.find('=');
        std::string value;
        const std::string encoded = equals == std::string::npos ? "" : pair.substr(equals + 1);
        for (size_t i = 0; i < encoded.size(); ++i) {
            // Both hex digits must lie inside the value: for "%41" the size is 3 and 0 + 2 < 3
            // holds. A '%' too near the end is kept as a plain character.
            if (encoded[i] == '%' && i + 2 < encoded.size()) {
                value += static_cast<char>(std::stoi(encoded.substr(i + 1, 2), nullptr, 16));
                // Skips the two digits; the loop's own ++i then steps past them to the next
                // character.
                i += 2;
            } else {
                value += encoded[i];
            }
        }
        // Without an '=' the whole pair becomes the name, with an empty value. If a name comes
        // twice, the later value replaces the earlier.
        form[pair.substr(0, equals)] = value;
        at = end + 1;
    }
    return form;
}

// Builds one score row. Data and version keep the defaults of TScoreEntry unless the caller fills
// them in afterwards.
TScoreEntry Entry(int rank, int score, const char* name, const char* guid, bool submitted = false) {
    TScoreEntry entry;
    entry.rank = rank;
    entry.score = score;
    entry.name = name;
    entry.guid = guid;
    entry.submitted = submitted;
    entry.anonymous = true;
    return entry;
}

// Ada has two rows (one submitted) and two medals; Bo one row; Cy only medals.
THiscoreRecords Seeded() {
    THiscoreRecords records;
    TScoreTable& table = records.tables[kMode];
    table.name = kMode;
    // Ranks follow falling scores. Ada's 1000 row is already submitted, so her 4200 row is both
    // her best score and the only one still to be sent.
    table.entries = {Entry(1, 4200, "Ada", "g-ada"), Entry(2, 3000, "Bo", "g-bo"),
                     Entry(3, 1000, "Ada", "g-ada2", true)};
    // The ampersand, quotes and angle brackets make the XML escaping matter: unescaped, they would
    // break the document or change the value.
    table.entries[0].data = "level=3 & \"stars\" <2>";
    table.entries[0].version = "1.0.0.0";
    // The last field is the submitted mark: the first medal is still to be sent, the second has
    // gone before. Hence two earned medals but one to submit.
    records.medals["Ada"] = {{"first \"gold\" & <best>", "game", kMode, "", false},
                             {"second", "type", kMode, "", true}};
    records.medals["Cy"] = {{"only", "type", "tumbleset-skeleton_gamemode2", "", false}};
    return records;
}

// Gives each test fresh settings, an address file and an enciphered cache, with a fake transport
// behind the link. Settings, address and cache have to be in place before Client() is called, so a
// test that wants others changes them first.
class HiscoresTest : public ::testing::Test {
protected:
    void SetUp() override {
        SetSetting("encryptionkey", kKey);
        SetSetting("hvgamehandle", "tumbleset-quillotan");
        SetSetting("version", "1.0.0.0");
        // An ofstream does not create folders, so this must come before SetServer writes its file
        // there.
        fs::create_directories(assets / "program");
        // The trailing slash matters: the stub library's path is formed by putting the file name
        // straight after this folder.
        SetSetting("programdir", (assets / "program/").c_str());
        SetServer("https://scores.example/go/hiscore");
        Seed(Seeded());
    }
    void TearDown() override {
        // Requests may still be running when a test ends, since several tests never poll for the
        // result. They have to be over before the settings are cleared and the fixture's transport
        // is destroyed.
        TSimpleHttpRequest::CancelAndJoinAll();
        ClearSettings();
    }

    void SetServer(const std::string& url) {
        // Opening the file truncates the old address, and the temporary stream closes at the end
        // of the statement, so a client made next reads the whole new line.
        std::ofstream(assets / "program" / "hiscoreserver.txt") << url << "\r\n";
    }
    // Replaces the cache file. The assertion returns only from this helper: a failed save marks
    // the test as failed but does not stop it.
    void Seed(const THiscoreRecords& records) {
        TCipher cipher(kKey);
        ASSERT_TRUE(THiscoreCache::Save(THiscoreCache::kFileName, records, cipher));
    }
    // Reads the cache file anew on each call, so it shows what a client has saved and not merely
    // what it holds in memory.
    THiscoreRecords OnDisk() {
        TCipher cipher(kKey);
        THiscoreRecords records;
        THiscoreCache::Load(THiscoreCache::kFileName, cipher, records);
        return records;
    }
    // Makes a client for one player in kMode. This player name picks the rows, medals and saved
    // login; the account name passed to Submit is a separate thing and may differ from it.
    std::unique_ptr<THvHiscores> Client(const char* player = "Ada") {
        auto client = std::make_unique<THvHiscores>(true);
        client->SetPlayerInfo(THvHiscores::kPlayerName, player);
        client->SetPlayerInfo(THvHiscores::kGameModeName, kMode);
        return client;
    }
    // Polls like the submit dialog, until the request is no longer waiting.
    static int Poll(THvHiscores& client, str& error, bool& accepted) {
        int status = THvHiscores::kWaiting;
        // At most 4000 rounds of 5 ms, so about 20 seconds. If the request is still waiting then,
        // kWaiting is returned and the caller's comparison fails, where an endless loop would hang
        // the run.
        for (int i = 0; i < 4000 && status == THvHiscores::kWaiting; ++i) {
            status = client.CheckRequest(error, accepted);
            if (status == THvHiscores::kWaiting) std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        return status;
    }
    // The form of the last request and its deciphered XML document.
    std::map<std::string, std::string> LastForm() {
        // Works on one snapshot of the requests, so the emptiness check and back() see the same
        // list. With no request yet the form is empty.
        const auto requests = transport.Requests();
        return requests.empty() ? std::map<std::string, std::string>() : Form(requests.back().body);
    }
    // Deciphers one parameter of the last request. A parameter that was not sent comes out of the
    // map as an empty string, so a caller sees a mismatch and not an exception.
    std::string Deciphered(const std::string& parameter) {
        TCipher cipher(kKey);
        return cipher.DecryptString(LastForm()[parameter].c_str()).CStr();
    }

    // The order of these members counts: the log lies in a folder under assets, and the link
    // refers to the transport. Each must be built after, and destroyed before, what it uses.
    TAssetFolder assets{"hiscores", support::TFolderHome::SharedTemporary};
    TTraceLogCapture log{assets / "log"};
    TFakeHttpTransport transport;
    TOnlineLink link{transport, nullptr};
};

TEST_F(HiscoresTest, TheClientTakesItsServerKeyAndLocalSettings) {
    // The local settings file has to be there before the client is made, as it supplies both the
    // language and the default error text.
    assets.Write("settings.xml",
                 "<settings><hiscorelanguage>de</hiscorelanguage>"
                 "<hiscoredefaulterror>Der Server schweigt.</hiscoredefaulterror></settings>");
    assets.Index();
    auto client = Client();
    // The line end of "hiscoreserver.txt" is not part of the address.
    EXPECT_STREQ(client->GetServerUrl().CStr(), "https://scores.example/go/hiscore");
    // Before any submission the request counts as failed, with the local error text.
    str error;
    // Starts as true, so that the false expected below shows CheckRequest really wrote it.
    bool accepted = true;
    EXPECT_EQ(client->CheckRequest(error, accepted), THvHiscores::kFailed);
    EXPECT_STREQ(error.CStr(), "Der Server schweigt.");
    EXPECT_FALSE(accepted);
    // The language the local settings fix stays.
    client->SetPlayerInfo(THvHiscores::kLanguage, "fr");
    transport.Queue({});
    ASSERT_TRUE(client->Submit("Ada", "", false, -1));
    // Submit can return before the request has reached the transport, so the form may be read only
    // after this wait.
    ASSERT_TRUE(transport.WaitForRequests(1));
    EXPECT_EQ(LastForm()["lang"], "de");
    EXPECT_EQ(log.Count("ERROR: No encryption key"), 0u);

    // With the key setting emptied and the address file gone, a new client logs the missing key
    // once and takes a default server address. The count of 0 just above shows that the message
    // comes from this construction.
    SetSetting("encryptionkey", "");
    fs::remove(assets / "program" / "hiscoreserver.txt");
    THvHiscores keyless(true);
    EXPECT_EQ(log.Count("ERROR: No encryption key set before THvHiscores construction!"), 1u);
    EXPECT_STREQ(keyless.GetServerUrl().CStr(), "https://www.redlark.example/go/hiscore");
}

TEST_F(HiscoresTest, AScoreGoesAsEncipheredXmlWithTheMedals) {
    auto client = Client();
    transport.Queue({});
    // The third argument asks for the login to be remembered, and -1 sets every flag bit, so score
    // and medals are both wanted.
    ASSERT_TRUE(client->Submit("ada@shop", "s3cret", true, -1));
    ASSERT_TRUE(transport.WaitForRequests(1));
    const THttpRequest request = transport.Requests().at(0);
    EXPECT_EQ(request.url, "https://scores.example/go/hiscore");
    EXPECT_TRUE(request.post);
    const auto form = LastForm();
    EXPECT_EQ(form.at("lang"), "en");
    EXPECT_EQ(form.at("ver"), "1.0");
    EXPECT_EQ(form.at("game"), "tumbleset-quillotan");
    EXPECT_EQ(form.at("action"), "submit");
    // Checks the order of the parameters in the raw body, which the sorted map from Form cannot
    // show.
    EXPECT_EQ(request.body.find("lang=en&ver=1.0&game=tumbleset-quillotan&action=submit&score="), 0u);

    const std::string xml = Deciphered("score");
    ASSERT_EQ(xml.rfind("<?xml version=\"1.0\"?>\n<score ", 0), 0u) << xml;
    TiXmlDocument document;
    document.Parse(xml.c_str());
    ASSERT_FALSE(document.Error()) << xml;
    const TiXmlElement* score = document.RootElement();
    std::vector<std::string> attributes;
    // Collects the attributes in document order, so the comparison covers their order as well.
    // TinyXML has already resolved the entities, so the data must come back exactly as seeded.
    for (const TiXmlAttribute* a = score->FirstAttribute(); a; a = a->Next())
        attributes.push_back(std::string(a->Name()) + "=" + a->Value());
    EXPECT_EQ(attributes,
              (std::vector<std::string>{"guid=g-ada", "name=ada@shop", "password=s3cret",
                                        std::string("type=") + kMode, "game=tumbleset-quillotan",
                                        "score=4200", "data=level=3 & \"stars\" <2>", "ver=1.0.0.0"}));
    // The medals go along, escaped, without their game mode.
    std::vector<std::string> medals;
    // Both medals are expected, although the second is already marked as submitted: a score takes
    // all the player's medals for its mode along, not just the new ones.
    for (const TiXmlElement* m = score->FirstChildElement("medal"); m; m = m->NextSiblingElement("medal")) {
        medals.push_back(std::string(m->Attribute("name")) + "/" + m->Attribute("per"));
        EXPECT_EQ(m->Attribute("type"), nullptr);
    }
    EXPECT_EQ(medals, (std::vector<std::string>{"first \"gold\" & <best>/game", "second/type"}));
    // The account is remembered, on disk at once.
    str name, password;
    ASSERT_TRUE(client->GetSavedLogin(name, password));
    EXPECT_STREQ(name.CStr(), "ada@shop");
    EXPECT_STREQ(password.CStr(), "s3cret");
    // The login is filed under the player name "Ada", not under the account name "ada@shop".
    EXPECT_STREQ(OnDisk().logins["Ada"].password.CStr(), "s3cret");
}

// Each kind of reply to a score with medals, from a fresh client over the seeded cache.
TEST_F(HiscoresTest, EachReplyIsTakenAsTheServerMeantIt) {
    const std::string unable = THvHiscores::kConnectError;
    // One reply and all it should change. A score element accepts and marks rows and medals; a
    // medals element marks only medals; an empty hiscore element marks both, yet accepted stays
    // false. Failures mark nothing, and only the invalid login message drops the saved login.
    struct Case {
        const char* what;
        TReply reply;
        bool verbose;
        int status;
        std::string error;
        bool accepted;
        bool scoresMarked; // Ada's rows submitted, in memory and on disk
        bool medalsMarked;
        bool loginKept;
    } cases[] = {
        {"accepted",
         {200, "<hiscore><score rank=\"4\"/></hiscore>"},
         false,
         THvHiscores::kDone,
         "",
         true,
         true,
         true,
         true},
        {"medals answer",
         {200, "<hiscore><medals/></hiscore>"},
         false,
         THvHiscores::kDone,
         "",
         false,
         false,
         true,
         true},
        {"no score element", {200, "<hiscore/>"}, false, THvHiscores::kDone, "", false, true, true, true},
        {"message",
         {200, "<hiscore><message>Try harder.</message></hiscore>"},
         false,
         THvHiscores::kFailed,
         "Try harder.",
         false,
         false,
         false,
         true},
        {"protocol error",
         {200, "<hiscore><protocolError>bad type</protocolError></hiscore>"},
         false,
         THvHiscores::kFailed,
         unable,
         false,
         false,
         false,
         true},
        {"protocol error, verbose",
         {200, "<hiscore><protocolError>bad type</protocolError></hiscore>"},
         true,
         THvHiscores::kFailed,
         "bad type",
         false,
         false,
         false,
         true},
        {"invalid login",
         {200, "<hiscore><message>hiscore.error.invalidUsernameOrPassword</message></hiscore>"},
         false,
         THvHiscores::kFailed,
         "hiscore.error.invalidUsernameOrPassword",
         false,
         false,
         false,
         false},
        // A reply cut off on the way is no answer, whatever it began with.
        {"cut off after the score",
         {200, "<hiscore><score rank=\"4\"/>"},
         false,
         THvHiscores::kFailed,
         unable,
         false,
         false,
         false,
         true},
        {"cut off in a message",
         {200, "<hiscore><message>Try har"},
         false,
         THvHiscores::kFailed,
         unable,
         false,
         false,
         false,
         true},
        {"error page",
         {500, "<html><body>Internal Server Error</body></html>"},
         false,
         THvHiscores::kFailed,
         unable,
         false,
         false,
         false,
         true},
        {"no connection",
         {0, "", 0, THttpResult::kTimedOut},
         false,
         THvHiscores::kFailed,
         unable,
         false,
         false,
         false,
         true},
    };
    for (const Case& c : cases) {
        // Seeded afresh for each case, because marks and a dropped login from the case before
        // would still be in the cache file.
        THiscoreRecords seeded = Seeded();
        seeded.logins["Ada"] = {"Ada", "ada@shop", "s3cret"};
        Seed(seeded);
        SetSetting("hiscoreverbose", c.verbose ? "1" : "0");
        auto client = Client();
        transport.Queue(c.reply);
        ASSERT_TRUE(client->Submit("ada@shop", "s3cret", true, -1)) << c.what;
        str error;
        // Starts as the opposite of the expected value, so the check passes only if CheckRequest
        // sets it.
        bool accepted = !c.accepted;
        EXPECT_EQ(Poll(*client, error, accepted), c.status) << c.what;
        EXPECT_EQ(error.CStr(), c.error) << c.what;
        EXPECT_EQ(accepted, c.accepted) << c.what;
        // Runs the same checks on the client's memory and on the file, so a mark that was made but
        // not saved, or the reverse, is caught.
        for (const THiscoreRecords& records : {client->GetRecords(), OnDisk()}) {
            const auto& rows = records.tables.at(kMode).entries;
            EXPECT_EQ(rows[0].submitted, c.scoresMarked) << c.what;
            EXPECT_FALSE(rows[1].submitted) << c.what; // Bo's row is not Ada's
            // Looks at the first medal because it was seeded as unsubmitted; the second is marked
            // from the start and would tell nothing.
            EXPECT_EQ(records.medals.at("Ada")[0].submitted, c.medalsMarked) << c.what;
            EXPECT_EQ(records.logins.count("Ada"), c.loginKept ? 1u : 0u) << c.what;
        }
    }
}

// A submission whose answer was lost stays to be sent: the next one sends the same score and
// medals, and only its answer marks them.
TEST_F(HiscoresTest, AScoreWhoseAnswerWasCutOffIsSentAgain) {
    auto client = Client();
    // The root's closing tag is cut short, so the document does not parse even though the score
    // element before it is complete.
    transport.Queue({200, "<hiscore><score rank=\"4\"/></hisc"});
    ASSERT_TRUE(client->Submit("ada@shop", "s3cret", false, -1));
    str error;
    bool accepted = true;
    EXPECT_EQ(Poll(*client, error, accepted), THvHiscores::kFailed);
    EXPECT_FALSE(accepted);
    EXPECT_EQ(log.Count("HiScore XML parsing error!"), 1u) << log.Text();
    int score = 0;
    ASSERT_TRUE(client->GetPlayerScore(THvHiscores::kUnsubmittedScore, &score, nullptr, nullptr));
    EXPECT_EQ(score, 4200);
    EXPECT_EQ(client->GetNumMedalsToSubmit(), 1);
    // Kept as deciphered XML, to be compared with what the second submission sends.
    const std::string first = Deciphered("score");

    transport.Queue({200, "<hiscore><score rank=\"4\"/></hiscore>"});
    ASSERT_TRUE(client->Submit("ada@shop", "s3cret", false, -1));
    // The count runs over all requests of this transport, so 2 means the second submission has
    // arrived. Without the wait, the next line could read the first request again and compare it
    // with itself.
    ASSERT_TRUE(transport.WaitForRequests(2));
    EXPECT_EQ(Deciphered("score"), first);
    EXPECT_EQ(Poll(*client, error, accepted), THvHiscores::kDone);
    EXPECT_TRUE(accepted);
    // The 4200 row is now marked and the 1000 row was marked from the start, so Ada has no
    // unsubmitted score left.
    EXPECT_FALSE(client->GetPlayerScore(THvHiscores::kUnsubmittedScore, &score, nullptr, nullptr));
    EXPECT_EQ(client->GetNumMedalsToSubmit(), 0);
    EXPECT_TRUE(OnDisk().tables.at(kMode).entries[0].submitted);
}

// Each case gives a player, a password and flags, and says whether a request goes out and how its
// XML begins. Ada has scores and medals, Bo only a score, Cy only medals, so each can lack what
// the flags ask for.
TEST_F(HiscoresTest, WhatIsSentFollowsTheFlagsAndThePassword) {
    struct Case {
        const char* player;
        const char* password;
        int flags;
        bool sent;
        const char* action; // and the parameter that carries the XML
        const char* xmlStart;
    } cases[] = {
        // Without a score, only medals can go, and only when asked for.
        {"Cy", "pw", THvHiscores::kSubmitScore, false, "", ""},
        {"Cy", "pw", -1, true, "medals",
         "<medals name=\"acct\" password=\"pw\" game=\"tumbleset-quillotan\">\n    <medal name=\"only\" "
         "per=\"type\" "
         "type=\"tumbleset-skeleton_gamemode2\" />"},
        // Without a password the score goes alone, under the name given.
        {"Ada", "", -1, true, "score", "<score guid=\"g-ada\" name=\"acct\" type="},
        {"Ada", "pw", THvHiscores::kSubmitMedals, true, "medals", "<medals name=\"acct\" password=\"pw\""},
        {"Bo", "pw", THvHiscores::kSubmitMedals, false, "", ""},
        {"Bo", "pw", 0, false, "", ""},
    };
    for (const Case& c : cases) {
        auto client = Client(c.player);
        // The transport is shared by all cases and its list keeps growing, so each case counts
        // from here.
        const size_t before = transport.Requests().size();
        transport.Queue({});
        EXPECT_EQ(client->Submit("acct", c.password, false, c.flags), c.sent) << c.player << " " << c.flags;
        if (!c.sent) {
            str error;
            bool accepted = true;
            EXPECT_EQ(client->CheckRequest(error, accepted), THvHiscores::kFailed);
            EXPECT_STREQ(error.CStr(), "There is no score or medal to submit.");
            // Gives a request that was wrongly started time to show up before the count is
            // compared.
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
            EXPECT_EQ(transport.Requests().size(), before) << c.player << " " << c.flags;
            transport.Queue({}); // the reply not taken stays for the next case's request
            continue;
        }
        ASSERT_TRUE(transport.WaitForRequests(before + 1));
        // A score travels in the parameter "score" but under the action "submit"; for medals,
        // parameter and action have the same name.
        EXPECT_EQ(LastForm()["action"], c.action == std::string("score") ? "submit" : c.action);
        const std::string xml = Deciphered(c.action);
        // The root element must follow the XML declaration directly: the declaration with its line
        // end has 22 characters, so find has to return 22.
        EXPECT_EQ(xml.find(c.xmlStart), std::string("<?xml version=\"1.0\"?>\n").size()) << xml;
        if (c.password[0] == '\0') {
            EXPECT_EQ(xml.find("<medal "), std::string::npos) << xml;
        }
        str error;
        bool accepted = false;
        // Lets this request finish before the next case starts. The outcome does not matter here,
        // only what was sent.
        Poll(*client, error, accepted);
    }
}

TEST_F(HiscoresTest, APasswordIsNeverSentOverPlainHttp) {
    // Overrides the https address from SetUp, and must come before the client is made.
    SetServer("http://scores.example/go/hiscore");
    THiscoreRecords seeded = Seeded();
    // An older login is stored first, so that a refused submission which still saved the new
    // password would show up on disk.
    seeded.logins["Ada"] = {"Ada", "ada@shop", "old"};
    Seed(seeded);
    auto client = Client();
    // Both routes are tried, the score with its medals and the medals alone, since each would
    // carry the password.
    EXPECT_FALSE(client->Submit("ada@shop", "s3cret", true, -1));
    EXPECT_FALSE(client->Submit("acct", "s3cret", false, THvHiscores::kSubmitMedals));
    str error;
    bool accepted = true;
    EXPECT_EQ(client->CheckRequest(error, accepted), THvHiscores::kFailed);
    EXPECT_STREQ(error.CStr(),
                 "The password was not sent: the high-score server's address is not secure (https).");
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(transport.Requests().empty());
    // Nothing about the account changed.
    EXPECT_STREQ(OnDisk().logins["Ada"].password.CStr(), "old");

    // Without a password the score still goes.
    transport.Queue({200, "<hiscore><score/></hiscore>"});
    EXPECT_TRUE(client->Submit("Ada", "", false, -1));
    EXPECT_EQ(Poll(*client, error, accepted), THvHiscores::kDone);
    EXPECT_TRUE(accepted);
}

TEST_F(HiscoresTest, ANameThatIsNotAsciiIsRefused) {
    auto client = Client();
    // The two escapes are the UTF-8 bytes of one letter, both above the ASCII range. The letter r
    // after them is no hex digit, so the second escape ends where it should.
    EXPECT_FALSE(client->Submit("J\xC3\xB6rg", "", false, -1));
    EXPECT_EQ(log.Count("ERROR -------- ERROR -------- Invalid User name J\xC3\xB6rg"), 1u);
    str error;
    bool accepted = false;
    EXPECT_EQ(client->CheckRequest(error, accepted), THvHiscores::kFailed);
    EXPECT_STREQ(error.CStr(), "The account name may hold only plain ASCII characters.");
}

TEST_F(HiscoresTest, TheRecordsAnswerTheGamesQuestions) {
    auto client = Client();
    int score = -1, rank = -1;
    str data = "untouched";
    ASSERT_TRUE(client->GetPlayerScore(THvHiscores::kBestScore, &score, &rank, &data));
    EXPECT_EQ(score, 4200);
    EXPECT_EQ(rank, 1);
    // The rank and data pointers may be null when the caller wants only the score.
    ASSERT_TRUE(client->GetPlayerScore(THvHiscores::kUnsubmittedScore, &score, nullptr, nullptr));
    EXPECT_EQ(score, 4200);
    // No scores reply has come in; other kinds answer nothing.
    for (int kind : {THvHiscores::kReplyScore, 3, -1}) {
        // Reset for each kind, so that the check below shows a refused question leaves the output
        // alone.
        score = -1;
        EXPECT_FALSE(client->GetPlayerScore(kind, &score, &rank, &data)) << kind;
        EXPECT_EQ(score, -1);
    }
    EXPECT_EQ(client->GetNumEarnedMedals(), 2);
    EXPECT_EQ(client->GetNumMedalsToSubmit(), 1);
    str name, mode, gameData = "untouched";
    int type = -1;
    ASSERT_TRUE(client->GetMedalInfo(1, &name, &type, &mode, &gameData));
    EXPECT_STREQ(name.CStr(), "second");
    // A medal per "type" is reported as 1, one per "game" as 0, as the next query shows.
    EXPECT_EQ(type, 1);
    EXPECT_TRUE(client->GetMedalInfo(0, nullptr, &type, nullptr, nullptr));
    EXPECT_EQ(type, 0);
    // The two indexes just outside the valid range of 0 to 1. Both must be refused without
    // touching the name.
    for (int index : {-1, 2}) {
        name = "untouched";
        EXPECT_FALSE(client->GetMedalInfo(index, &name, &type, &mode, &gameData)) << index;
        EXPECT_STREQ(name.CStr(), "untouched");
    }
    str account, password;
    EXPECT_FALSE(client->GetSavedLogin(account, password));

    // A player removed goes from every table and the medals, on disk too; Bo is ranked first now.
    client->RemoveUserScores("Ada");
    EXPECT_EQ(client->GetNumEarnedMedals(), 0);
    EXPECT_FALSE(client->GetPlayerScore(THvHiscores::kBestScore, &score, &rank, &data));
    const THiscoreRecords disk = OnDisk();
    ASSERT_EQ(disk.tables.at(kMode).entries.size(), 1u);
    // Bo was seeded with rank 2, so the 1 shows that the ranks are counted anew after the removal.
    EXPECT_EQ(disk.tables.at(kMode).entries[0].rank, 1);
    EXPECT_EQ(disk.medals.count("Ada"), 0u);
    EXPECT_EQ(disk.medals.count("Cy"), 1u);
}

// The stub library's exports, as a fake library whose entry points note their calls.
namespace stub {
// Lives outside the fixture and keeps its content between tests, so a test must clear it before
// use.
std::vector<std::string> calls;
// What GetStatus returns. The test sets it to play the library's progress: 0 is taken as waiting,
// 1 as done and 5 as failed.
int32_t status = 0;
int32_t Create() {
    calls.push_back("create");
    // A distinctive handle, so that the notes of SetInfo and Free show whether the client passes
    // it on.
    return 7;
}
int32_t SetInfo(int32_t server, const char* game, const char* key, const char** modes, int32_t modeCount,
                const char** medals, int32_t medalCount) {
    // Notes only the last mode, which shows that the count fits the array; it needs at least one
    // mode. A null medal list is noted as -1, to tell it from an empty one.
    calls.push_back("info " + std::to_string(server) + " " + game + " " + key + " " + modes[modeCount - 1] +
                    " " + std::to_string(medals ? medalCount : -1));
    return 0;
}
// Notes the texts, the score and the medals. The server handle and the data are not noted, so the
// test says nothing about them.
int32_t SubmitScore(int32_t server, const char* game, const char* mode, const char* name,
                    const char* password, const char* guid, const char* version, const char* data,
                    int32_t score, const char* key, const char* medals) {
    calls.push_back(std::string("score ") + game + " " + mode + " " + name + " " + password + " " + guid +
                    " " + version + " " + std::to_string(score) + " " + key + " " + medals);
    return 0;
}
int32_t SubmitMedals(int32_t, const char*, const char*, const char* name, const char*, const char* medals,
                     const char*) {
    calls.push_back(std::string("medals ") + name + " " + medals);
    return 0;
}
int32_t GetStatus(int32_t) {
    return status;
}
const char* GetContents(int32_t) {
    // A string literal, so it stays valid after the return and the caller has nothing to free.
    return "<hiscore><score/></hiscore>";
}
int32_t Free(int32_t server) {
    calls.push_back("free " + std::to_string(server));
    return 0;
}

// Stands in for a loaded library by handing out the functions above by name. When built as
// incomplete it withholds a single entry point, which must be enough for the client to turn it
// down.
class TModule : public TLibraryModule {
public:
    explicit TModule(bool complete) : m_complete(complete) {}
    void* GetSymbol(const char* name) const override {
        const std::map<std::string, void*> symbols = {
            {"HiscoreServer_CreateLocalServer", reinterpret_cast<void*>(&Create)},
            {"HiscoreServer_SetServerInfo", reinterpret_cast<void*>(&SetInfo)},
            {"HiscoreServer_SubmitScore", reinterpret_cast<void*>(&SubmitScore)},
            {"HiscoreServer_SubmitMedals", reinterpret_cast<void*>(&SubmitMedals)},
            {"HiscoreServer_GetStatus", reinterpret_cast<void*>(&GetStatus)},
            {"HiscoreServer_GetContents", reinterpret_cast<void*>(&GetContents)},
            {"HiscoreServer_FreeLocalServer", reinterpret_cast<void*>(&Free)},
        };
        if (!m_complete && std::string(name) == "HiscoreServer_GetContents") return nullptr;
        auto it = symbols.find(name);
        // An unknown name gives null, the same answer as for a symbol that is withheld.
        return it == symbols.end() ? nullptr : it->second;
    }

private:
    bool m_complete;
};
} // namespace stub

TEST_F(HiscoresTest, AStubLibraryInTheProgramFolderTakesTheRequests) {
    SetServer("http://scores.example/go/hiscore");
    // Two modes are set, and the second one is expected in the SetInfo note, so the client must
    // pass on both.
    SetSetting("hvgamemodename1", "tumbleset-skeleton_gamemode1");
    SetSetting("hvgamemodename2", "tumbleset-skeleton_gamemode2");
    std::vector<std::string> opened;
    bool complete = true;
    // Clients made from here on use this link in place of the fixture's. The loader holds
    // references to opened and complete, so both are declared before it and a later change of
    // complete takes effect on the next load.
    TOnlineLink stubLink(transport,
                         [&](const str& folder, const str& file) -> std::unique_ptr<TLibraryModule> {
                             opened.push_back(std::string(folder.CStr()) + file.CStr());
                             return std::make_unique<stub::TModule>(complete);
                         });
    stub::calls.clear();
    {
        // The inner block ends this client's life before the calls are compared, which is what
        // puts "free 7" at the end of the list.
        auto client = Client();
        EXPECT_EQ(opened, (std::vector<std::string>{(assets / "program/hvservlet_stub.so").string()}));
        ASSERT_TRUE(client->HasServerLibrary());
        // The folder comes from a setting the command line can change: the log names it.
        EXPECT_EQ(log.Count("hvservlet_stub.so loaded from " + (assets / "program/").string() +
                            " (setting \"programdir\")."),
                  1u)
            << log.Text();
        // The library is local: a password may go to it whatever the server's address.
        ASSERT_TRUE(client->Submit("acct", "pw", false, THvHiscores::kSubmitScore));
        str error;
        bool accepted = false;
        // The client asks the library anew on each check, so changing the status between calls
        // walks one request through waiting, done and failed. On done it reads GetContents and
        // marks the score as for an HTTP reply.
        stub::status = 0;
        EXPECT_EQ(client->CheckRequest(error, accepted), THvHiscores::kWaiting);
        stub::status = 1;
        EXPECT_EQ(client->CheckRequest(error, accepted), THvHiscores::kDone);
        EXPECT_TRUE(accepted);
        EXPECT_TRUE(client->GetRecords().tables.at(kMode).entries[0].submitted);
        stub::status = 5;
        EXPECT_EQ(client->CheckRequest(error, accepted), THvHiscores::kFailed);
        ASSERT_TRUE(client->Submit("acct", "pw", false, THvHiscores::kSubmitMedals));
    }
    // The score note ends in a space because its medals text is empty: only the score was asked
    // for. In the medals note TinyXML puts the first name in single quotes, as it holds double
    // quotes, and only the medal per "type" carries a type.
    EXPECT_EQ(
        stub::calls,
        (std::vector<std::string>{
            "create", std::string("info 7 tumbleset-quillotan ") + kKey + " tumbleset-skeleton_gamemode2 -1",
            std::string("score tumbleset-quillotan ") + kMode + " acct pw g-ada 1.0.0.0 4200 " + kKey + " ",
            "medals acct <medal name='first &quot;gold&quot; &amp; &lt;best&gt;' "
            "per=\"game\" /><medal name=\"second\" per=\"type\" type=\"" +
                std::string(kMode) + "\" />",
            "free 7"}));
    // Nothing went over HTTP.
    EXPECT_TRUE(transport.Requests().empty());

    // A library without every required entry point is not used.
    complete = false;
    auto client = Client();
    EXPECT_FALSE(client->HasServerLibrary());
    EXPECT_EQ(log.Count("hvservlet_stub.so lacks an entry point; high scores go over HTTP."), 1u);
}

// The whole trip: the loopback service deciphers each submission with the game's key, checks its
// XML, and answers as the path asks; the client's result and the cache on disk follow.
TEST_F(HiscoresTest, AgainstTheLoopbackService) {
    TLoopbackServer::TOptions options;
    // The service needs the same key as the client, or it could not read any submission.
    options.key = kKey;
    // A stalled reply outlasts every wait of the test: the client's own time-out ends it.
    options.stallSeconds = 600;
    TLoopbackServer server(assets / "log", options);
    ASSERT_TRUE(server.IsRunning());
    TCurlTransport curl;
    // Takes the fixture's link's place, so the clients below talk over libcurl and not to the fake
    // transport.
    TOnlineLink curlLink(curl, nullptr);
    // Long enough for a busy machine's answers, short enough that a stalled reply ends in a few
    // seconds.
    SetSetting("httptimeout", "4000");
    const std::string unable = THvHiscores::kConnectError;
    // The answer is the first part of the path and tells the service how to reply; the rest is
    // what the client should make of it.
    struct Case {
        const char* answer;
        int status;
        std::string error;
        bool accepted;
        bool marked;
    } cases[] = {
        {"accepted", THvHiscores::kDone, "", true, true},
        {"message", THvHiscores::kFailed, "Thank you, Ada Q.: your score is on the board.", false, false},
        {"protocol", THvHiscores::kFailed, unable, false, false},
        {"broken", THvHiscores::kFailed, unable, false, false},
        {"stall", THvHiscores::kFailed, unable, false, false},
        // Replies far past a few kB, of declared and of undeclared length.
        {"huge", THvHiscores::kFailed, unable, false, false},
        {"flood", THvHiscores::kFailed, unable, false, false},
    };
    size_t requests = 0;
    for (const Case& c : cases) {
        // The accepted case marks the row on disk, so without a new cache the later cases would
        // have no score to send.
        Seed(Seeded());
        SetServer(server.Url(std::string("/") + c.answer + "/go/hiscore"));
        auto client = Client();
        // Without a password the score goes alone, so the action is "submit" in every case and the
        // rule about https addresses does not come into play.
        ASSERT_TRUE(client->Submit("Ada Q.", "", false, -1)) << c.answer;
        str error;
        bool accepted = false;
        // A reply that stalls is given up by the client's time-out, long before the poll gives up.
        EXPECT_EQ(Poll(*client, error, accepted), c.status) << c.answer << "\n" << log.Text();
        EXPECT_EQ(error.CStr(), c.error) << c.answer;
        EXPECT_EQ(accepted, c.accepted) << c.answer;
        EXPECT_EQ(OnDisk().tables.at(kMode).entries[0].submitted, c.marked) << c.answer;

        // The count adds up over all cases. The client can be finished before the service has
        // noted the request, as with a time-out, so the list is read only after this wait.
        ASSERT_TRUE(server.WaitForRequests(++requests)) << c.answer;
        const auto seen = server.Requests().back();
        // Holds for the failing cases too: the service found the submission in order, so the
        // failure comes from the reply and not from what was sent.
        EXPECT_EQ(seen.at("verdict"), "ok") << c.answer;
        EXPECT_EQ(seen.at("form.action"), "submit");
        EXPECT_NE(seen.at("xml").find("score=\"4200\""), std::string::npos) << seen.at("xml");
    }
}

} // namespace
} // namespace TS50
