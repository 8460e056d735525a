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

int TreeDepth(const TiXmlNode* node) {
    int deepest = 0;
    for (const TiXmlElement* child = node->FirstChildElement(); child; child = child->NextSiblingElement())
        deepest = std::max(deepest, 1 + TreeDepth(child));
    return deepest;
}

} // namespace

void CheckXmlNestingProbe(const std::string& text, XmlEncoding encoding) {
    const int probed = XmlNestingDepth(text.c_str(), kXmlMaxNesting, encoding);
    if (probed > kXmlMaxNesting) return;
    const size_t page = size_t(::sysconf(_SC_PAGESIZE));
    const size_t used = text.size() + 1;
    const size_t pages = (used + page - 1) / page;
    auto* base = static_cast<char*>(
        ::mmap(nullptr, (pages + 1) * page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0));
    if (base == MAP_FAILED) return;
    ::mprotect(base + pages * page, page, PROT_NONE);
    char* start = base + pages * page - used;
    std::memcpy(start, text.c_str(), used);
    {
        TiXmlDocument document;
        document.Parse(start, nullptr,
                       encoding == XmlEncoding::kUtf8 ? TIXML_ENCODING_UTF8 : TIXML_DEFAULT_ENCODING);
        if (TreeDepth(&document) > probed) std::abort();
    }
    ::munmap(base, (pages + 1) * page);
}

} // namespace TS50
