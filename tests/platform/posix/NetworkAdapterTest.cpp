// The first network adapter's hardware address, read from a made-up adapter folder laid out as
// the system's: loopback adapters and empty addresses are passed over, and the adapters are taken
// in name order so that the same machine always gives the same address.
#include "platform/posix/NetworkAdapter.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

// One adapter as the system shows it: a folder called name, with one small text file for each of
// the other fields.
struct Adapter {
    const char* name;
    const char* address;
    const char* type;
    const char* flags;
};

fs::path MakeAdapters(const support::TTestFolder& folder, const std::vector<Adapter>& adapters) {
    const fs::path root = folder / "net";
    // The cases share one root, so the adapters of the previous case are removed first; a leftover
    // eth0 would otherwise sort ahead of wlp2s0.
    fs::remove_all(root);
    for (const Adapter& adapter : adapters) {
        fs::create_directories(root / adapter.name);
        std::ofstream(root / adapter.name / "address") << adapter.address << "\n";
        std::ofstream(root / adapter.name / "type") << adapter.type << "\n";
        std::ofstream(root / adapter.name / "flags") << adapter.flags << "\n";
    }
    return root;
}

TEST(NetworkAdapter, OnlyTheFirstRealAdapterCounts) {
    support::TTestFolder folder("adapters");
    // In the second case c-flagged has an ordinary type and address, so only its flags can rule it
    // out: 0x49 contains 0x8, the loopback bit on Linux, and 0x1003 does not. In the last case
    // "zz:00" is no valid address, so nothing is found.
    const struct {
        const char* what;
        std::vector<Adapter> adapters;
        bool found;
        std::vector<uint8_t> address;
    } cases[] = {
        {"two adapters: the first by name",
         {{"wlan0", "02:00:00:00:00:09", "1", "0x1003"}, {"eth0", "00:1a:2b:3c:4d:5e", "1", "0x1003"}},
         true,
         {0x00, 0x1A, 0x2B, 0x3C, 0x4D, 0x5E, 0, 0}},
        {"loopback and empty ones passed over",
         {{"a-loop", "00:00:00:00:00:01", "772", "0x9"},
          {"b-tunnel", "00:00:00:00:00:00", "65534", "0x1091"},
          {"c-flagged", "aa:bb:cc:dd:ee:ff", "1", "0x49"},
          {"lo", "00:00:00:00:00:00", "772", "0x9"},
          {"wlp2s0", "3c:a9:f4:01:02:03", "1", "0x1003"}},
         true,
         {0x3C, 0xA9, 0xF4, 0x01, 0x02, 0x03, 0, 0}},
        {"none", {{"lo", "00:00:00:00:00:00", "772", "0x9"}, {"bad", "zz:00", "1", "0x1003"}}, false, {}},
    };
    for (const auto& c : cases) {
        const fs::path root = MakeAdapters(folder, c.adapters);
        // Filled with nines so that the two zeros expected behind the six address bytes prove that
        // the function writes the whole buffer.
        uint8_t address[8] = {9, 9, 9, 9, 9, 9, 9, 9};
        EXPECT_EQ(ReadFirstAdapterAddress(address, root.string()), c.found) << c.what;
        // The buffer is compared only after a success; its content after a failure is left open.
        if (c.found) EXPECT_EQ(std::vector<uint8_t>(address, address + 8), c.address) << c.what;
    }
    uint8_t address[8];
    // A missing adapter folder counts as no adapter: the result is false, with no exception.
    EXPECT_FALSE(ReadFirstAdapterAddress(address, (folder / "missing").string()));
}

} // namespace
} // namespace TS50
