// Seeds for the included-files harness, all a few kilobytes, so that the harness runs fast: files
// nested just deeper than the XML reader's limit, loaded and included; blocks nested 300 deep whose
// link nodes chain them, so that a copy inside a copy would nest 600 deep; and includes past what
// one document may merge: four files of 1.9 kB each including the next a hundred and more times,
// one file including another 65 times, and 63 includes of a file of a thousand nodes.
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzDeepXmlSeed.h"

#include <fstream>
#include <string>

using namespace TS50;

namespace {

constexpr int kJustTooDeep = kXmlMaxNesting + 88;
const char* const kSeparator = "\n----\n";

bool Write(const std::string& folder, const std::string& name, const std::string& text) {
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << text;
    return bool(file.flush());
}

std::string Repeated(const std::string& text, int times) {
    std::string out;
    for (int i = 0; i < times; ++i)
        out += text;
    return out;
}

std::string ChainedLinks() {
    constexpr int kBlocks = 2;
    constexpr int kDepth = 300;
    std::string text = "<r><start><linkNode id='b0'/></start>";
    for (int block = 0; block < kBlocks; ++block) {
        const std::string name = "b" + std::to_string(block);
        text += "<" + name + ">" + Repeated("<n>", kDepth);
        if (block + 1 < kBlocks) text += "<linkNode id='b" + std::to_string(block + 1) + "'/>";
        text += Repeated("</n>", kDepth) + "</" + name + ">";
    }
    return text + "</r>";
}

// A file of 1.9 kB including the named file as often as fits.
std::string IncludingFile(const std::string& next) {
    const std::string entry = "<i>" + next + "</i>";
    const std::string head = "<r><includes>", tail = "</includes><e>x</e></r>";
    return head + Repeated(entry, static_cast<int>((1900 - head.size() - tail.size()) / entry.size())) + tail;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const std::string thousandNodes = "<r>" + Repeated("<y/>", 1000) + "</r>";
    const bool written =
        WriteDeepXmlSeed(folder, "deep-nesting", std::string(), kJustTooDeep) &&
        WriteDeepXmlSeed(folder, "deep-included",
                         std::string("<r><includes><i>f1</i></includes></r>") + kSeparator, kJustTooDeep) &&
        Write(folder, "chained-links", ChainedLinks()) &&
        Write(folder, "include-bomb",
              IncludingFile("f1") + kSeparator + IncludingFile("f2") + kSeparator + IncludingFile("f3") +
                  kSeparator + "<r>" + Repeated("<e a='1'>x</e>", 125) + "</r>") &&
        Write(folder, "include-fan",
              "<r><includes>" + Repeated("<i>f1</i>", 65) + "</includes></r>" + kSeparator + "<r><x/></r>") &&
        Write(folder, "include-nodes",
              "<r><includes>" + Repeated("<i>f1</i>", 63) + "</includes></r>" + kSeparator + thousandNodes);
    return written ? 0 : 1;
}
