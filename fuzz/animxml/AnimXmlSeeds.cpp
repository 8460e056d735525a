// Seeds for the animation file harness: a file nested deeper than the XML reader's stack allows;
// one whose 128 timelines switch each into the next of the same file by another spelling of its name
// (letter case, options; every third option one that changes how the texture loads), which loaded
// the file once for each spelling; one whose switches spell the options that change the load in as
// many ways (the words inside other text, in either order, another sheet by "image="), which are
// three loads besides the file's own, each made once; one whose switches name it with another sheet
// each, each a load that reads the whole file again, of which four are made and the rest refused;
// and one whose 128 timelines are each a jump to a key frame that does not exist, which logged a
// line a key frame until the walk was cut; and one timeline of 2,000 jumps to a name that no key
// frame has, each of which searched the whole timeline and logged its own line.
#include "fuzz/support/FuzzDeepXmlSeed.h"
#include "fuzz/support/FuzzSeedFile.h"

#include <string>

using namespace TS50;

namespace {

std::string SwitchesBySpellings(int timelines) {
    std::string text = "<sequence name=\"w\"><img name=\"sheet\"/><framelist><frame/></framelist>";
    for (int i = 0; i < timelines; ++i) {
        const std::string spelling = i % 2 ? "FUZZ.xml" : "fuzz.XML";
        const std::string options = std::to_string(i) + (i % 3 == 2 ? ",alpha" : "");
        text += "<timeline name=\"t" + std::to_string(i) + "\"><keyframe switchtotimeline=\"" + spelling +
                "?" + options + "&lt;t" + std::to_string((i + 1) % timelines) + "&gt;\"/></timeline>";
    }
    return text + "</sequence>";
}

std::string SwitchesByLoadOptions(int timelines) {
    std::string text = "<sequence name=\"w\"><img name=\"sheet\"/><framelist><frame/></framelist>";
    for (int i = 0; i < timelines; ++i) {
        const std::string n = std::to_string(i);
        const std::string options[] = {n + "alpha" + n, "mipmap" + n + ",alpha", "alpha,mipmap" + n,
                                       "image=red.png," + n};
        text += "<timeline name=\"t" + n + "\"><keyframe switchtotimeline=\"fuzz.xml?" + options[i % 4] +
                "&lt;t" + std::to_string((i + 1) % timelines) + "&gt;\"/></timeline>";
    }
    return text + "</sequence>";
}

std::string SwitchesByImages(int timelines) {
    std::string text = "<sequence name=\"w\"><img name=\"sheet\"/><framelist><frame/></framelist>";
    for (int i = 0; i < timelines; ++i)
        text += "<timeline name=\"t" + std::to_string(i) +
                "\"><keyframe switchtotimeline=\"fuzz.xml?image=r" + std::to_string(i) + "&lt;t" +
                std::to_string((i + 1) % timelines) + "&gt;\"/></timeline>";
    return text + "</sequence>";
}

std::string IllegalJumps(int timelines) {
    std::string text = "<sequence name=\"w\"><img name=\"sheet\"/><framelist><frame/></framelist>";
    for (int i = 0; i < timelines; ++i)
        text += "<timeline name=\"t" + std::to_string(i) + "\"><keyframe jumpto=\"7\"/></timeline>";
    return text + "</sequence>";
}

// One timeline of thousands of key frames, each a jump to a name no key frame has; every name
// lookup went through the whole timeline and logged a line.
std::string JumpsToMissingNames(int keyFrames) {
    std::string text = "<sequence name=\"w\"><img name=\"sheet\"/><framelist><frame/></framelist><timeline>";
    for (int i = 0; i < keyFrames; ++i)
        text += "<keyframe name=\"k\" jumpto=\"m\"/>";
    return text + "</timeline></sequence>";
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const bool written =
        WriteDeepXmlSeed(argv[1]) &&
        WriteSeedFile(argv[1], "switches-by-128-spellings.xml", SwitchesBySpellings(128)) &&
        WriteSeedFile(argv[1], "switches-by-128-load-options.xml", SwitchesByLoadOptions(128)) &&
        WriteSeedFile(argv[1], "switches-by-128-images.xml", SwitchesByImages(128)) &&
        WriteSeedFile(argv[1], "illegal-jumps-128-timelines.xml", IllegalJumps(128)) &&
        WriteSeedFile(argv[1], "jumps-to-2000-missing-names.xml", JumpsToMissingNames(2000));
    return written ? 0 : 1;
}
