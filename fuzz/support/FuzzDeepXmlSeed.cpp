#include "fuzz/support/FuzzDeepXmlSeed.h"

#include <fstream>

namespace TS50 {

bool WriteDeepXmlSeed(const std::string& folder, const std::string& name, const std::string& before) {
    constexpr int kDepth = 200000;
    std::string text = before;
    text.reserve(before.size() + 3 * kDepth);
    for (int i = 0; i < kDepth; ++i)
        text += "<a>";
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << text;
    return bool(file.flush());
}

} // namespace TS50
