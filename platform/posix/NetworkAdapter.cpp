/*
 * Finds a network hardware address by reading sysfs-style text files. The adapter folders are
 * collected and sorted, loopback ones are skipped, and the first whose address text parses
 * supplies the result. A file that cannot be read counts as an empty line, so an adapter lacking
 * an attribute is simply judged on the others.
 */
#include "platform/posix/NetworkAdapter.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace TS50 {

namespace {

constexpr int kLoopbackType = 772;      // ARPHRD_LOOPBACK
constexpr unsigned kLoopbackFlag = 0x8; // IFF_LOOPBACK

std::string ReadLine(const std::filesystem::path& path) {
    std::ifstream file(path);
    std::string line;
    std::getline(file, line);
    return line;
}

bool IsLoopback(const std::filesystem::path& adapter) {
    const std::string type = ReadLine(adapter / "type");
    const std::string flags = ReadLine(adapter / "flags");
    // The type is decimal text, the flags hexadecimal: flags of "0x9" have bit 0x8 set and mean
    // loopback, "0x1003" does not.
    if (!type.empty() && std::strtol(type.c_str(), nullptr, 10) == kLoopbackType) return true;
    return !flags.empty() && (std::strtoul(flags.c_str(), nullptr, 16) & kLoopbackFlag) != 0;
}

// "aa:bb:cc:dd:ee:ff" into bytes; false unless it holds 1 to 8 bytes, not all zero.
bool ParseAddress(const std::string& text, uint8_t (&address)[8]) {
    uint8_t bytes[8] = {};
    size_t count = 0;
    std::istringstream parts(text);
    std::string part;
    while (std::getline(parts, part, ':')) {
        // The count is tested before the store below, so a ninth part is rejected instead of
        // running past the array.
        if (count == 8 || part.size() != 2 || !std::isxdigit(static_cast<unsigned char>(part[0])) ||
            !std::isxdigit(static_cast<unsigned char>(part[1])))
            return false;
        bytes[count++] = static_cast<uint8_t>(std::strtoul(part.c_str(), nullptr, 16));
    }
    if (count == 0 || std::all_of(bytes, bytes + 8, [](uint8_t byte) { return byte == 0; })) return false;
    std::copy(bytes, bytes + 8, address);
    return true;
}

} // namespace

bool ReadFirstAdapterAddress(uint8_t (&address)[8], const std::string& root) {
    std::error_code error;
    std::vector<std::filesystem::path> adapters;
    // With an error code given, a root that cannot be opened yields no entries instead of
    // throwing, and the result is false.
    for (const auto& entry : std::filesystem::directory_iterator(root, error))
        adapters.push_back(entry.path());
    std::sort(adapters.begin(), adapters.end());
    for (const auto& adapter : adapters) {
        if (adapter.filename() == "lo" || IsLoopback(adapter)) continue;
        if (ParseAddress(ReadLine(adapter / "address"), address)) return true;
    }
    return false;
}

} // namespace TS50
