#pragma once

#include "core/base/str.h"
#include "core/online/THiscoreRecords.h"
#include "core/online/THttpReplyReader.h"

#include <cstddef>
#include <memory>
#include <vector>

class TiXmlDocument;
class TiXmlElement;

namespace TS50 {

// A high-score server's reply: an XML document whose root is "hiscore". It may carry a "message"
// for the player, a "protocolError", the accepted "score", a "medals" answer, a "scores" list or
// the server's "tables". A text that does not parse whole is no reply at all, whatever its root.
//
// As an HTTP request's reply reader it parses the reply on the request's worker thread.
class THiscoreReply : public THttpReplyReader {
public:
    // No reply yet (Read gives it one).
    THiscoreReply();
    explicit THiscoreReply(const char* text);
    ~THiscoreReply() override;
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

    // Parses the text (in place of any earlier one).
    void Read(const char* data, size_t size) override;

private:
    const TiXmlElement* Root() const;

    std::unique_ptr<TiXmlDocument> m_document;
    bool m_parsed = false;
};

} // namespace TS50
