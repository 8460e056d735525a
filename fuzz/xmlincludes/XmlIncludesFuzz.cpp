// The game's XML data files with includes and link nodes. The input holds up to four files,
// separated by lines of four dashes: "f0.xml" (loaded) and "f1.xml" to "f3.xml", which it and
// each other may include (<includes><i>f1</i></includes>) in any pattern, cycles included. The
// merged document's link nodes are then resolved. Whatever the files say, the load ends within
// bounded memory, and a failed load says why.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/framework/KTinyXmlAux.h"

#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    std::vector<std::unique_ptr<FuzzInputFile>> files;
    size_t start = 0;
    for (int i = 0; i < 4; ++i) {
        size_t end = text.find("\n----\n", start);
        if (end == std::string_view::npos || i == 3) end = text.size();
        const std::string name = "f" + std::to_string(i) + ".xml";
        files.push_back(std::make_unique<FuzzInputFile>(name.c_str(), data + start, end - start));
        if (end == text.size()) break;
        start = end + 6;
    }

    std::shared_ptr<KTinyXmlAux::sDocumentData> merged = XmlExpandIncludes("", "f0.xml", nullptr, true);
    str message;
    const bool failed = XmlGetLoadError(*merged, message);
    if (failed && message.IsEmpty()) std::abort();
    return 0;
}
