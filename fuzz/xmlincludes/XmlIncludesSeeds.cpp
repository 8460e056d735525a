// Seeds for the included-files harness: a file nested deeper than the XML reader's stack allows,
// loaded and included.
#include "fuzz/support/FuzzDeepXmlSeed.h"

using namespace TS50;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const bool written =
        WriteDeepXmlSeed(argv[1]) &&
        WriteDeepXmlSeed(argv[1], "deep-included", "<r><includes><i>f1</i></includes></r>\n----\n");
    return written ? 0 : 1;
}
