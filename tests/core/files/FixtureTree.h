#pragma once

// Files for file-layer tests, and a builder for pack files.

#include "tests/support/TTestFolder.h"

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

namespace TS50::testing {

inline void WriteBytes(const std::filesystem::path& path, const std::string& bytes) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

inline std::string ReadBytes(const std::filesystem::path& path) {
    return support::TTestFolder::ReadText(path);
}

inline void AppendWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// A pack: "HVPK", the entry count, the entries (name length, name, offset, size), then the data.
inline std::string BuildPack(const std::vector<std::pair<std::string, std::string>>& members) {
    uint32_t offset = 8;
    for (const auto& member : members)
        offset += 1 + uint32_t(member.first.size()) + 8;
    std::string pack = "HVPK";
    AppendWord(pack, uint32_t(members.size()));
    std::string data;
    for (const auto& member : members) {
        pack += char(member.first.size());
        pack += member.first;
        AppendWord(pack, offset + uint32_t(data.size()));
        AppendWord(pack, uint32_t(member.second.size()));
        data += member.second;
    }
    return pack + data;
}

} // namespace TS50::testing
