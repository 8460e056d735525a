// Seeds for the XML harness: a settings file nested deeper than the XML reader's stack allows, one
// with an element of 40,000 attributes, and, at the bound, one of 64 kB of elements of as many
// attributes as one may have.
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzDeepXmlSeed.h"
#include "fuzz/support/FuzzSeedFile.h"
#include "tests/core/system/HostileXml.h"

#include <string>

using namespace TS50;
using namespace TS50::hostile;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const std::string full = ElementWithAttributes(kXmlMaxAttributes);
    const bool written =
        WriteDeepXmlSeed(folder) &&
        WriteSeedFile(folder, "attributes-40000",
                      "<settings>" + ElementWithAttributes(40000) + "</settings>") &&
        WriteSeedFile(folder, "attributes-at-bound-64k",
                      "<settings>" + Repeated(full, 64 * 1024 / full.size()) + "</settings>");
    return written ? 0 : 1;
}
