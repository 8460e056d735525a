/*
 * Builds the whole nested text in memory, then writes it in one go.
 */
#include "fuzz/support/FuzzDeepXmlSeed.h"

#include <fstream>

namespace TS50 {

bool WriteDeepXmlSeed(const std::string& folder, const std::string& name, const std::string& before,
                      int depth) {
    std::string text = before;
    // Each opening tag takes 3 characters, so 200,000 levels reserve 600,000 more.
    text.reserve(before.size() + 3 * static_cast<size_t>(depth));
    for (int i = 0; i < depth; ++i)
        text += "<a>";
    std::ofstream file(folder + "/" + name, std::ios::binary);
    file << text;
    return bool(file.flush());
}

} // namespace TS50
