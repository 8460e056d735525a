#pragma once

#include "core/base/str.h"
#include "core/online/THiscoreRecords.h"

#include <memory>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace TS50 {

// A high-score server's reply: an XML document whose root is "hiscore". It may carry a "message"
// for the player, a "protocolError", the accepted "score", a "medals" answer, a "scores" list or
// the server's "tables". A text that does not parse whole is no reply at all, whatever its root.
class THiscoreReply {
public:
    explicit THiscoreReply(const char* text);
    ~THiscoreReply();
    THiscoreReply(const THiscoreReply&) = delete;
    THiscoreReply& operator=(const THiscoreReply&) = delete;

    // True for a "hiscore" reply that parsed, without "message" and "protocolError". Otherwise
    // false, with the message (emptied first) holding the server's message, or the protocol
    // error's text when verbose; each case is logged.
    bool CheckStatus(str& message, bool verbose) const;
    // Whether the root has a child element of that name.
    bool HasChild(const char* name) const;
    // The rows of a scores reply, in order, and the index of the first row marked as the
    // account's (-1 for none). False when the status check fails or there is no "scores".
    bool ReadScores(TScoreTable& table, int& accountRow, str& message, bool verbose) const;
    // The tables a tables reply offers. False when the status check fails or there is no
    // "tables".
    bool ReadTables(std::vector<TScoreCategory>& categories, str& message, bool verbose) const;

private:
    const TiXmlElement* Root() const;

    std::unique_ptr<TiXmlDocument> m_document;
    bool m_parsed = false;
};

} // namespace TS50
