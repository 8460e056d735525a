// Opening and reading an asset: a pack member (served from the mapping, no file-system call)
// against a loose file on disk, over an index of a few thousand entries.

#include "core/files/FilePaths.h"
#include "core/files/TFile.h"
#include "core/files/TFileMapHandler.h"
#include "platform/posix/TPosixFileSystem.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using namespace TS50;
namespace fs = std::filesystem;

constexpr int kMembers = 4000;
constexpr int kMemberSize = 2048;

// Low byte goes first whatever the machine's own order: 4000 (0xFA0) is written as A0 0F 00 00.
void AppendWord(std::string& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out += char((value >> (8 * i)) & 0xff);
}

// The folder number is the index modulo 40, so a path spelled out by hand must agree with it: 1207
// % 40 is 7, hence set7/frame1207.
std::string MemberName(int i) {
    return "images/set" + std::to_string(i % 40) + "/frame" + std::to_string(i) + ".png";
}

// Builds assets/bench.hvp and one loose file in a fresh folder and mounts the pack.
struct TBenchTree {
    // The process id keeps runs going on at the same time out of each other's folders.
    fs::path root = fs::temp_directory_path() / ("ts-files-bench-" + std::to_string(getpid()));

    TBenchTree() {
        fs::create_directories(root / "assets");
        std::string table = "HVPK", data;
        AppendWord(table, kMembers);
        // Member offsets count from the start of the pack, so the whole table's length is needed
        // before the first entry is written. It starts with 8 bytes of tag and count; each entry
        // adds a length byte, the name and two words, 34 bytes for the 25-character name of frame
        // 1207.
        uint32_t offset = 8;
        for (int i = 0; i < kMembers; ++i)
            offset += 1 + uint32_t(MemberName(i).size()) + 8;
        for (int i = 0; i < kMembers; ++i) {
            std::string name = MemberName(i);
            table += char(name.size());
            table += name;
            // Taken before this member's bytes are appended, so member i starts at offset + 2048 *
            // i.
            AppendWord(table, offset + uint32_t(data.size()));
            AppendWord(table, kMemberSize);
            data += std::string(kMemberSize, char(i));
        }
        // Each temporary stream closes at the end of its statement, so both files are complete
        // before the scan.
        std::ofstream(root / "assets/bench.hvp", std::ios::binary) << table << data;
        std::ofstream(root / "assets/loose.png", std::ios::binary) << std::string(kMemberSize, 'x');
        TPosixFileSystem::BindDefault();
        // The scan is given the relative path "assets", so the working folder has to change first.
        fs::current_path(root);
        ScanFolderIntoIndex("assets", str());
    }
    ~TBenchTree() {
        std::error_code error;
        fs::remove_all(root, error);
    }
};

// Built on the first call, shared by the benchmarks and removed at exit.
TBenchTree& Tree() {
    static TBenchTree tree;
    return tree;
}

void ReadWhole(benchmark::State& state, const str& path) {
    // Builds the tree before the timed loop, so its cost stays out of the figures.
    Tree();
    std::vector<char> buffer(kMemberSize);
    for (auto _ : state) {
        TFile file;
        if (!file.Open(path, kFileRead)) state.SkipWithError("open failed");
        benchmark::DoNotOptimize(file.Read(buffer.data(), kMemberSize));
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * kMemberSize);
}

void BM_OpenPackMember(benchmark::State& state) {
    ReadWhole(state, "images/set7/frame1207.png");
}
void BM_OpenLooseFile(benchmark::State& state) {
    ReadWhole(state, "loose.png");
}

void BM_ResolveIndexedPath(benchmark::State& state) {
    // Differs from the packed name in capitals only; the lookup is timed without an open or a
    // read.
    Tree();
    for (auto _ : state)
        benchmark::DoNotOptimize(ResolvePath("Images/Set7/Frame1207.PNG", true));
}

} // namespace

BENCHMARK(BM_OpenPackMember);
BENCHMARK(BM_OpenLooseFile);
BENCHMARK(BM_ResolveIndexedPath);
BENCHMARK_MAIN();
