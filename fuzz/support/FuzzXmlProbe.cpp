/*
 * Checks the shape probe against the XML reader itself. The probe counts the text first; within
 * the limits, the text is parsed from a guarded copy and the resulting tree is measured by
 * recursion. The probe may count too high but not too low, or the process aborts.
 */
#include "fuzz/support/FuzzXmlProbe.h"

#include "core/system/XmlText.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <sys/mman.h>
#include <tinyxml.h>
#include <unistd.h>

namespace TS50 {

namespace {

// The deepest element level of what the reader made, and the most attributes of one element.
XmlShape TreeShape(const TiXmlNode* node) {
    // A node without child elements has depth 0, so a document holding one element inside another
    // measures 2.
    XmlShape shape;
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement()) {
        const XmlShape below = TreeShape(child);
        int attributes = 0;
        for (const TiXmlAttribute* attribute = child->FirstAttribute(); attribute;
             attribute = attribute->Next())
            ++attributes;
        shape.depth = std::max(shape.depth, 1 + below.depth);
        shape.attributes = std::max({shape.attributes, below.attributes, attributes});
    }
    return shape;
}

} // namespace

void CheckXmlNestingProbe(const std::string& text, XmlEncoding encoding) {
    const XmlShape probed = ProbeXmlShape(text.c_str(), kXmlMaxNesting, kXmlMaxAttributes, encoding);
    if (probed.depth > kXmlMaxNesting || probed.attributes > kXmlMaxAttributes) return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t used = text.size() + 1;
    const size_t pages = (used + page - 1) / page;
    auto* base = static_cast<char*>(
        ::mmap(nullptr, (pages + 1) * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED) return;
    ::mprotect(base + pages * page, page, PROT_NONE);
    // The terminator lands on the last readable byte: with 4096-byte pages and 5000 characters,
    // used is 5001, pages is 2 and start is base + 3191.
    char* start = base + pages * page - used;
    std::memcpy(start, text.c_str(), used);
    {
        // The inner scope destroys the document before the copy it was parsed from is unmapped.
        TiXmlDocument document;
        document.Parse(start, nullptr,
                       encoding == XmlEncoding::kUtf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
        const XmlShape made = TreeShape(&document);
        if (made.depth > probed.depth || made.attributes > probed.attributes) std::abort();
    }
    ::munmap(base, (pages + 1) * page);
}

} // namespace TS50
