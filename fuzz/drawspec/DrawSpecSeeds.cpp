// Seeds for the draw-specification harness: the main file, and a file it includes, nested deeper
// than the XML reader's stack allows.
#include "fuzz/support/FuzzDeepXmlSeed.h"

using namespace TS50;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const bool written = WriteDeepXmlSeed(argv[1]) &&
                         WriteDeepXmlSeed(argv[1], "deep-included",
                                          "<version><includes><i>part</i></includes></version>\n----\n");
    return written ? 0 : 1;
}
