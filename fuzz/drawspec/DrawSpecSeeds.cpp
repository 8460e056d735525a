// Seeds for the draw-specification harness: the main file, and a file it includes, nested deeper
// than the XML reader's stack allows; a main file whose link nodes copy an element of one long
// attribute 100,000 times, or an element of 1,000 attributes 10,000 times; one including a file of
// one 1 MB attribute 64 times; and, a little under the bounds, link nodes copying a long attribute
// to nine tenths of the byte bound and the 1 MB file included 7 times.
#include "fuzz/support/FuzzDeepXmlSeed.h"
#include "fuzz/support/FuzzSeedFile.h"
#include "game/framework/KTinyXmlAux.h"
#include "tests/core/system/HostileXml.h"

#include <string>

using namespace TS50;
using namespace TS50::hostile;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const std::string megabytePart =
        "<version>" + ElementWithLongAttribute(1024 * 1024, "specification") + "</version>";
    const bool written =
        WriteDeepXmlSeed(folder) &&
        WriteDeepXmlSeed(folder, "deep-included",
                         "<version><includes><i>part</i></includes></version>\n----\n") &&
        WriteSeedFile(folder, "link-fan-16k-attribute",
                      LinkFanDocument(ElementWithLongAttribute(16 * 1024), 10, 5)) &&
        WriteSeedFile(folder, "link-fan-1000-attributes",
                      LinkFanDocument(ElementWithAttributes(1000), 10, 4)) &&
        WriteSeedFile(folder, "include-1M-attribute-64-times",
                      JoinedDocuments({IncludingDocument("part", 64), megabytePart})) &&
        WriteSeedFile(
            folder, "link-row-under-byte-bound",
            LinkRowDocument(ElementWithLongAttribute(KTinyXmlAux::kMaxMergedBytes / 1000 * 9 / 10), 1000)) &&
        WriteSeedFile(folder, "include-under-byte-bound",
                      JoinedDocuments({IncludingDocument("part", 7), megabytePart}));
    return written ? 0 : 1;
}
