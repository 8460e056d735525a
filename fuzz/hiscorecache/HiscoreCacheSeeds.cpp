// Seeds for the high-score cache harness: a whole cache file as the client saves it (first byte
// odd), the same records as the text behind the cipher (first byte even), and a text nested deeper
// than the XML reader's stack allows.
#include "core/online/THiscoreCache.h"
#include "core/online/THiscoreRecords.h"
#include "core/system/TCipher.h"
#include "fuzz/support/FuzzDeepXmlSeed.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

namespace {

void Write(const std::string& path, char first, const void* data, size_t size) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fputc(first, out);
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    THiscoreRecords records;
    records.logins["Ada"] = {"Ada", "ada@shop", "pass\"word&"};
    TScoreEntry entry;
    entry.rank = 1;
    entry.score = 4200;
    entry.name = "Ada";
    entry.guid = "g-1";
    entry.data = "level=3";
    entry.version = "1.0.0.0";
    records.tables["mode1"] = {"mode1", {entry}};
    records.medals["Ada"] = {{"gold", "game", "mode1", "", true}, {"silver", "type", "mode2", "x<y", false}};
    TCipher cipher("c2NvcmVzS2V5");
    const std::vector<uint8_t> file = THiscoreCache::Encode(records, cipher);
    Write(folder + "/file", 1, file.data(), file.size());
    Write(folder + "/file-nine-bytes", 1, file.data(), 9);
    const std::string text = THiscoreCache::ToText(records);
    Write(folder + "/text", 0, text.c_str(), text.size() + 1);
    return WriteDeepXmlSeed(folder, "deep-nesting", std::string(1, '\0')) ? 0 : 1;
}
