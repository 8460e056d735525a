// Seeds for the level harness: a level file, and a map the player left, nested deeper than the
// XML reader's stack allows; level and map files whose link nodes copy an element of one long
// attribute 100,000 times, or an element of 1,000 attributes 10,000 times; a level including a map
// of one 1 MB attribute 64 times; a map the player left with an element of 40,000 attributes; and,
// a little under the bounds, a level whose link nodes copy a long attribute to nine tenths of the
// byte bound and one including the 1 MB map 7 times; and 850 customers of the last of 850 types.
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzDeepXmlSeed.h"
#include "fuzz/support/FuzzSeedFile.h"
#include "game/framework/KTinyXmlAux.h"
#include "tests/core/system/HostileXml.h"

#include <string>

using namespace TS50;
using namespace TS50::hostile;

namespace {

// The harness's input: the level file, the map file and the map the player left; the side files
// are missing.
std::string Level(const std::string& level, const std::string& map = "<map/>",
                  const std::string& storedMap = std::string()) {
    return JoinedDocuments({level, map, storedMap});
}

// A level of 850 customer types whose ids share a long beginning and 850 customers each naming
// the last of them: every customer's type was looked for through every type.
std::string ManyTypesManyCustomers() {
    const std::string prefix(20, 'x');
    std::string level = "<level><playerdata/><customersData>";
    for (int i = 0; i < 850; ++i)
        level += "<c id=\"" + prefix + std::to_string(1000 + i) + "\"/>";
    level += "</customersData><customers><group>";
    for (int i = 0; i < 850; ++i)
        level += "<customer id=\"" + prefix + "1849\"/>";
    return Level(level + "</group></customers></level>");
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const std::string longAttribute = ElementWithLongAttribute(16 * 1024);
    const std::string megabyteMap = "<map>" + ElementWithLongAttribute(1024 * 1024) + "</map>";
    const bool written =
        WriteDeepXmlSeed(folder) &&
        WriteDeepXmlSeed(folder, "deep-stored-map", "<level><playerdata/></level>\n----\n<map/>\n----\n") &&
        WriteSeedFile(folder, "level-link-fan-16k-attribute",
                      Level(LinkFanDocument(longAttribute, 10, 5, "level"))) &&
        WriteSeedFile(folder, "map-link-fan-16k-attribute",
                      Level("<level><playerdata/></level>", LinkFanDocument(longAttribute, 10, 5, "map"))) &&
        WriteSeedFile(folder, "level-link-fan-1000-attributes",
                      Level(LinkFanDocument(ElementWithAttributes(1000), 10, 4, "level"))) &&
        WriteSeedFile(folder, "level-includes-1M-map-64-times",
                      Level(IncludingDocument("maplevel2", 64, "level"), megabyteMap)) &&
        WriteSeedFile(folder, "stored-map-40000-attributes",
                      Level("<level><playerdata/></level>", "<map/>",
                            "<map><mapobjects>" + ElementWithAttributes(40000) + "</mapobjects></map>")) &&
        WriteSeedFile(
            folder, "level-link-row-under-byte-bound",
            Level(LinkRowDocument(ElementWithLongAttribute(KTinyXmlAux::kMaxMergedBytes / 1000 * 9 / 10),
                                  1000, "level"))) &&
        WriteSeedFile(folder, "level-includes-under-byte-bound",
                      Level(IncludingDocument("maplevel2", 7, "level"), megabyteMap)) &&
        WriteSeedFile(folder, "customers-of-850-types", ManyTypesManyCustomers());
    return written ? 0 : 1;
}
