// Seeds for the sprite-sheet harness: a sheet nested deeper than the XML reader's stack allows.
#include "fuzz/support/FuzzDeepXmlSeed.h"

using namespace TS50;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    return WriteDeepXmlSeed(argv[1]) ? 0 : 1;
}
