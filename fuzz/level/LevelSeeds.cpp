// Seeds for the level harness: a level file, and a map the player left, nested deeper than the
// XML reader's stack allows.
#include "fuzz/support/FuzzDeepXmlSeed.h"

using namespace TS50;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const bool written =
        WriteDeepXmlSeed(argv[1]) &&
        WriteDeepXmlSeed(argv[1], "deep-stored-map", "<level><playerdata/></level>\n----\n<map/>\n----\n");
    return written ? 0 : 1;
}
