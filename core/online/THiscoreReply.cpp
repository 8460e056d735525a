/*
 * Parses a server's XML reply and copies its parts into plain records. Read replaces the document
 * and notes whether it parsed; Root then gates every query, so a broken reply looks the same as
 * none. ReadScores and ReadTables first go through CheckStatus, and walk the rows only when the
 * server reported neither a message nor an error.
 */
#include "core/online/THiscoreReply.h"

#include "core/base/TTraceLog.h"
#include "core/system/XmlText.h"

#include <cstdlib>
#include <cstring>
#include <tinyxml.h>

namespace TS50 {

namespace {

// A missing attribute reads as an empty text, which atoi in ReadScores turns into 0.
str Text(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return str(value ? value : "");
}

str ElementText(const TiXmlElement& element) {
    const char* text = element.GetText();
    return str(text ? text : "");
}

// The match is exact: "True" or "1" counts as false, like a missing attribute.
bool IsTrue(const TiXmlElement& element, const char* name) {
    const char* value = element.Attribute(name);
    return value && std::strcmp(value, "true") == 0;
}

} // namespace

THiscoreReply::THiscoreReply() : m_document(std::make_unique<TiXmlDocument>()) {}

// A null text leaves m_parsed false, so the object behaves as if no reply had come.
THiscoreReply::THiscoreReply(const char* text) : THiscoreReply() {
    if (text) Read(text, std::strlen(text));
}

void THiscoreReply::Read(const char* data, size_t size) {
    // A fresh document keeps elements of an earlier reply from mixing with this one. Element
    // pointers into the old document end here.
    m_document = std::make_unique<TiXmlDocument>();
    m_parsed = ParseXmlText(*m_document, data, size, "high-score reply");
}

// Defined here because the header only declares TiXmlDocument, and unique_ptr needs the complete
// type to delete it.
THiscoreReply::~THiscoreReply() = default;

// A document cut off (or broken) after its root's start tag still has that root: only a reply that
// parsed whole counts.
const TiXmlElement* THiscoreReply::Root() const {
    if (!m_parsed) return nullptr;
    const TiXmlElement* root = m_document->RootElement();
    return root && root->ValueStr() == "hiscore" ? root : nullptr;
}

bool THiscoreReply::HasChild(const char* name) const {
    const TiXmlElement* root = Root();
    return root && root->FirstChildElement(name);
}

bool THiscoreReply::CheckStatus(str& message, bool verbose) const {
    message = str();
    const TiXmlElement* root = Root();
    if (!root) {
        TraceLog("HiScore XML parsing error!\n");
        return false;
    }
    // A message for the player wins over a protocol error when a reply carries both.
    if (const TiXmlElement* user = root->FirstChildElement("message")) {
        message = ElementText(*user);
        TraceLog(str::Printf("HiScore User Message: %s\n", message.CStr()));
        return false;
    }
    if (const TiXmlElement* error = root->FirstChildElement("protocolError")) {
        const str text = ElementText(*error);
        TraceLog(str::Printf("HiScore Protocol Error: %s\n", text.CStr()));
        // Without verbose the message stays empty although the result is false, so callers must
        // test the result, not the text.
        if (verbose && !text.IsEmpty()) message = text;
        return false;
    }
    return true;
}

bool THiscoreReply::ReadScores(TScoreTable& table, int& accountRow, str& message, bool verbose) const {
    // Emptied before the check, so a failed reply leaves no rows of an earlier one behind.
    table.entries.clear();
    accountRow = -1;
    if (!CheckStatus(message, verbose)) return false;
    // Root() cannot be null here, since CheckStatus fails without a root.
    const TiXmlElement* scores = Root()->FirstChildElement("scores");
    if (!scores) {
        TraceLog("HiScores parsed incorrectly\n");
        return false;
    }
    for (const TiXmlElement* row = scores->FirstChildElement("score"); row;
         row = row->NextSiblingElement("score")) {
        TScoreEntry entry;
        entry.name = Text(*row, "name");
        entry.data = Text(*row, "data");
        entry.version = Text(*row, "ver");
        entry.guid = Text(*row, "guid");
        entry.anonymous = IsTrue(*row, "anonymous");
        entry.score = std::atoi(Text(*row, "score").CStr());
        entry.rank = std::atoi(Text(*row, "rank").CStr());
        // The size before push_back is this row's index: if the third row is the first one marked,
        // accountRow becomes 2, and later marks are ignored.
        if (accountRow < 0 && IsTrue(*row, "account")) accountRow = static_cast<int>(table.entries.size());
        table.entries.push_back(entry);
    }
    return true;
}

bool THiscoreReply::ReadTables(std::vector<TScoreCategory>& categories, str& message, bool verbose) const {
    categories.clear();
    if (!CheckStatus(message, verbose)) return false;
    const TiXmlElement* tables = Root()->FirstChildElement("tables");
    if (!tables) return false;
    for (const TiXmlElement* table = tables->FirstChildElement("table"); table;
         table = table->NextSiblingElement("table"))
        categories.push_back({Text(*table, "table"), Text(*table, "name")});
    return true;
}

} // namespace TS50
