// Seeds for the included-files harness: a file nested deeper than the XML reader's stack allows,
// loaded and included; and blocks each nested 500 deep whose link nodes chain them, so that their
// copies inside copies would nest nearly a hundred thousand deep.
#include "fuzz/support/FuzzDeepXmlSeed.h"

#include <fstream>
#include <string>

using namespace TS50;

namespace {

bool WriteChainedLinks(const std::string& folder) {
    constexpr int kBlocks = 190;
    constexpr int kDepth = 500;
    std::string text = "<r><start><linkNode id='b0'/></start>";
    for (int block = 0; block < kBlocks; ++block) {
        const std::string name = "b" + std::to_string(block);
        text += "<" + name + ">";
        for (int i = 0; i < kDepth; ++i)
            text += "<n>";
        if (block + 1 < kBlocks) text += "<linkNode id='b" + std::to_string(block + 1) + "'/>";
        for (int i = 0; i < kDepth; ++i)
            text += "</n>";
        text += "</" + name + ">";
    }
    std::ofstream file(folder + "/chained-links", std::ios::binary);
    file << text << "</r>";
    return bool(file.flush());
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const bool written =
        WriteDeepXmlSeed(argv[1]) &&
        WriteDeepXmlSeed(argv[1], "deep-included", "<r><includes><i>f1</i></includes></r>\n----\n") &&
        WriteChainedLinks(argv[1]);
    return written ? 0 : 1;
}
