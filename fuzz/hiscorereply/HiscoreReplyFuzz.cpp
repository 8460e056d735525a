// A high-score server's reply, read every way the client reads one: the status check (quiet and
// verbose), the submission's answer, a scores list and a tables list. An account row must name a
// row of the list, and only a reply that parses whole may pass the status check.
#include "core/online/THiscoreReply.h"
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <cstdint>
#include <cstdlib>
#include <string>
#include <tinyxml.h>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const std::string text(reinterpret_cast<const char*>(data), size);
    const THiscoreReply reply(text.c_str());
    str message;
    for (bool verbose : {false, true}) {
        const bool passed = reply.CheckStatus(message, verbose);
        if (passed && !message.IsEmpty()) std::abort();
        TiXmlDocument whole;
        if (passed && !ParseXmlText(whole, text.data(), text.size(), "reply")) std::abort();
        (void)reply.HasChild("score");
        (void)reply.HasChild("medals");
        TScoreTable table;
        int account = -2;
        reply.ReadScores(table, account, message, verbose);
        if (account < -1 || account >= static_cast<int>(table.entries.size())) std::abort();
        std::vector<TScoreCategory> categories;
        reply.ReadTables(categories, message, verbose);
    }
    return 0;
}
