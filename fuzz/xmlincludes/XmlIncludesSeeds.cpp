// Seeds for the included-files harness, most a few kilobytes, so that the harness runs fast: files
// nested just deeper than the XML reader's limit, loaded and included; blocks nested 300 deep whose
// link nodes chain them, so that a copy inside a copy would nest 600 deep; includes past what one
// document may merge: four files of 1.9 kB each including the next a hundred and more times, one
// file including another 65 times, 63 includes of a file of a thousand nodes, and a file of one 1 MB
// attribute included 64 times; link nodes that copy an element of one long attribute 100,000
// times, or an element of 1,000 attributes 10,000 times; and, a little under the bounds, a 1 MB
// attribute included 7 times, link nodes copying a long attribute or an element of as many
// attributes as one may have until nine tenths of the byte bound.
#include "core/system/XmlText.h"
#include "fuzz/support/FuzzDeepXmlSeed.h"
#include "fuzz/support/FuzzSeedFile.h"
#include "game/framework/KTinyXmlAux.h"
#include "tests/core/system/HostileXml.h"

#include <string>

using namespace TS50;
using namespace TS50::hostile;

namespace {

constexpr int kJustTooDeep = kXmlMaxNesting + 88;
const char* const kSeparator = "\n----\n";
constexpr size_t kMega = 1024 * 1024;

bool Write(const std::string& folder, const std::string& name, const std::string& text) {
    return WriteSeedFile(folder, name, text);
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
    return head + Repeated(entry, (1900 - head.size() - tail.size()) / entry.size()) + tail;
}

// A file of one attribute bytes long.
std::string OneAttributeFile(size_t bytes) {
    return "<r>" + ElementWithLongAttribute(bytes) + "</r>";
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
              "<r><includes>" + Repeated("<i>f1</i>", 63) + "</includes></r>" + kSeparator + thousandNodes) &&
        Write(folder, "include-1M-attribute-64-times",
              JoinedDocuments({IncludingDocument("f1", 64, "r"), OneAttributeFile(kMega)})) &&
        Write(folder, "include-under-byte-bound",
              JoinedDocuments({IncludingDocument("f1", 7, "r"), OneAttributeFile(kMega)})) &&
        Write(folder, "link-fan-1k-attribute", LinkFanDocument(ElementWithLongAttribute(1024), 10, 5)) &&
        Write(folder, "link-fan-16k-attribute",
              LinkFanDocument(ElementWithLongAttribute(16 * 1024), 10, 5)) &&
        Write(folder, "link-fan-1000-attributes", LinkFanDocument(ElementWithAttributes(1000), 10, 4)) &&
        Write(
            folder, "link-row-under-byte-bound",
            LinkRowDocument(ElementWithLongAttribute(KTinyXmlAux::kMaxMergedBytes / 1000 * 9 / 10), 1000)) &&
        Write(folder, "link-row-attributes-at-bound",
              LinkRowDocument(ElementWithAttributes(kXmlMaxAttributes),
                              CopiesInBytes(kXmlMaxAttributes, KTinyXmlAux::kMaxMergedBytes * 9 / 10)));
    return written ? 0 : 1;
}
