#pragma once

// Hostile XML: small texts that cost an XML reader far more than their size, for the readers'
// tests, the fuzz harnesses' seed programs and the XML bounds benchmark.

#include <string>
#include <tinyxml.h>

namespace TS50::hostile {

inline std::string Repeated(const std::string& text, size_t times) {
    std::string out;
    out.reserve(text.size() * times);
    for (size_t i = 0; i < times; ++i)
        out += text;
    return out;
}

// <name a0="" a1="" ...> with count attributes, closed by "/>" or, when open, by ">" only.
inline std::string ElementWithAttributes(int count, const std::string& name = "e", bool open = false) {
    std::string text = "<" + name;
    for (int i = 0; i < count; ++i)
        text += " a" + std::to_string(i) + "=\"\"";
    return text + (open ? ">" : "/>");
}

// How many copies of ElementWithAttributes(attributes) a merged game data file holds in about bytes
// of the XML reader's memory: the element's object, and each attribute's object and name.
inline size_t CopiesInBytes(int attributes, size_t bytes) {
    return bytes / (sizeof(TiXmlElement) + size_t(attributes) * (sizeof(TiXmlAttribute) + 4));
}

// <name a="xx...x"/>, its one attribute bytes long.
inline std::string ElementWithLongAttribute(size_t bytes, const std::string& name = "e") {
    return "<" + name + " a=\"" + std::string(bytes, 'x') + "\"/>";
}

// A game data file whose "top" block gets fan^levels copies of leaf through link nodes: the root's
// blocks l0 to l<levels - 1> each hold fan link nodes to the next, the last to "leaf", which holds
// leaf. The blocks are written deepest first, so that each is resolved before it is copied (into
// fan^(levels - i) copies of leaf for l<i>): what is copied is leaf, with no link nodes among it.
inline std::string LinkFanDocument(const std::string& leaf, int fan, int levels,
                                   const std::string& root = "version") {
    std::string blocks = "<leaf>" + leaf + "</leaf>";
    for (int level = levels - 1; level >= 0; --level) {
        const std::string next = level + 1 < levels ? "l" + std::to_string(level + 1) : "leaf";
        blocks += "<l" + std::to_string(level) + ">" +
                  Repeated("<linkNode id=\"" + next + "\"/>", size_t(fan)) + "</l" + std::to_string(level) +
                  ">";
    }
    return "<" + root + ">" + blocks + "<top><linkNode id=\"l0\"/></top></" + root + ">";
}

// A game data file whose "top" block holds copies link nodes to the block "leaf", which holds leaf:
// copies copies of leaf, nothing else copied.
inline std::string LinkRowDocument(const std::string& leaf, size_t copies,
                                   const std::string& root = "version") {
    return "<" + root + "><top>" + Repeated("<linkNode id=\"leaf\"/>", copies) + "</top><leaf>" + leaf +
           "</leaf></" + root + ">";
}

// A game data file including file (a path without ".xml") times times.
inline std::string IncludingDocument(const std::string& file, size_t times,
                                     const std::string& root = "version") {
    return "<" + root + "><includes>" + Repeated("<i>" + file + "</i>", times) + "</includes></" + root + ">";
}

} // namespace TS50::hostile
