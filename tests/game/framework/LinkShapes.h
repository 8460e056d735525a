#pragma once

// Game data files whose link nodes cost the reader far more than their size unless every step is
// charged: for the data file reader's tests, the fuzz seeds and the XML bounds benchmark.

#include "tests/core/system/HostileXml.h"

#include <string>

namespace TS50::hostile {

// Blocks b0 to b<blocks - 1>, each an element "a" holding a link node to the next (the last holds
// "z"), and "top" linking to b0: every copy sits inside the copy before it, blocks levels deep.
inline std::string LinkChainDocument(int blocks, const std::string& root = "version") {
    std::string text = "<" + root + "><top><linkNode id=\"b0\"/></top>";
    for (int i = 0; i < blocks; ++i) {
        const std::string name = "b" + std::to_string(i);
        const std::string inside =
            i + 1 < blocks ? "<linkNode id=\"b" + std::to_string(i + 1) + "\"/>" : std::string("<z/>");
        text += "<" + name + "><a>" + inside + "</a></" + name + ">";
    }
    return text + "</" + root + ">";
}

// Blocks b0 to b<blocks - 1>, each nothing but a link node to the next (the last holds "z"), and
// "top" linking to b0: each copy is a link node beside the one before, checked against every block
// of the chain so far.
inline std::string LinkListDocument(int blocks, const std::string& root = "version") {
    std::string text = "<" + root + "><top><linkNode id=\"b0\"/></top>";
    for (int i = 0; i < blocks; ++i) {
        const std::string name = "b" + std::to_string(i);
        const std::string inside =
            i + 1 < blocks ? "<linkNode id=\"b" + std::to_string(i + 1) + "\"/>" : std::string("<z/>");
        text += "<" + name + ">" + inside + "</" + name + ">";
    }
    return text + "</" + root + ">";
}

// A map file whose "mapobjects" get fan * fan * leaves one-chair tables through two levels of link
// nodes (and the block they copy fan * leaves more).
inline std::string TableFanMap(int fan, int leaves) {
    return "<map><mapobjects>" + Repeated("<linkNode id=\"l1\"/>", size_t(fan)) + "</mapobjects><l1>" +
           Repeated("<linkNode id=\"t\"/>", size_t(fan)) + "</l1><t>" + Repeated("<chair/>", size_t(leaves)) +
           "</t></map>";
}

// The root gets copies * width children through link nodes under it ("f" holding width elements),
// then the block "m" holds missing link nodes to an id no block has: each looks among all of them.
inline std::string MissingLinksDocument(int width, int copies, int missing) {
    return "<version><f>" + Repeated("<a/>", size_t(width)) + "</f>" +
           Repeated("<linkNode id=\"f\"/>", size_t(copies)) + "<m>" +
           Repeated("<linkNode id=\"zz\"/>", size_t(missing)) + "</m></version>";
}

// A block "d" of width empty elements and a chain of depth elements, and links links to it four
// levels down, where its copy would nest deeper than a file may when depth is 510: each is refused.
inline std::string DeepTargetLinksDocument(int width, int depth, int links) {
    return "<version><d>" + Repeated("<a/>", size_t(width)) + Repeated("<n>", size_t(depth)) +
           Repeated("</n>", size_t(depth)) + "</d><k><j>" + Repeated("<linkNode id=\"d\"/>", size_t(links)) +
           "</j></k></version>";
}

// Links links to the block "d", written after them (so not yet resolved when they are), of width
// empty elements and a chain of depth elements: each measures all of it before it is refused for
// nesting too deep (depth 510).
inline std::string LinksBeforeDeepTargetDocument(int width, int depth, int links) {
    return "<version><k><j>" + Repeated("<linkNode id=\"d\"/>", size_t(links)) + "</j></k><d>" +
           Repeated("<a/>", size_t(width)) + Repeated("<n>", size_t(depth)) +
           Repeated("</n>", size_t(depth)) + "</d></version>";
}

// Links links to the empty block "e" at the bottom of a chain of depth elements: each is checked
// against every block it sits in, and copies nothing.
inline std::string DeepLinksToEmptyDocument(int depth, int links) {
    return "<version><e/>" + Repeated("<n>", size_t(depth)) +
           Repeated("<linkNode id=\"e\"/>", size_t(links)) + Repeated("</n>", size_t(depth)) + "</version>";
}

} // namespace TS50::hostile
