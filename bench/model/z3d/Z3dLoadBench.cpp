// Loading .z3d files whose records make far more than their bytes: the time and the peak memory of
// each load, each in a process of its own.
//
//   bench_model_z3d_load write FOLDER [BYTES...]
//     writes each costly shape (tools/z3dwrite/Z3dCostlyFiles.h) at each size (64 kB and 8 MB unless
//     given), its records padded until they are just within the parser's bound (all an older reader
//     bounded) as SHAPE-BYTES.z3d, and padded until the load is just within the reader's bound as
//     SHAPE-BYTES-within.z3d; and two files every reader must take in its stride: quads100.z3d, a
//     model of 100 quads each naming a picture of its own (tools/z3dwrite/Z3dModelFiles.h), and
//     refused-animations.z3d, 16 MB of animations each refused as it is built;
//   bench_model_z3d_load FOLDER [FILE...]
//     loads each file of the folder (every .z3d file unless named), as "user:FILE", and prints its
//     size, the load's seconds, the peak resident memory of the process before and during the load,
//     whether it loaded and how many lines it logged, and the reader's last trace-log line; then what the
//     reader's measure estimated the load to cost, and what it took, as multiples of the file's size.
#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/model/TContainerFile.h"
#include "core/model/Z3dParsing.h"
#include "core/system/TThread.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tools/z3dwrite/Z3dCostlyFiles.h"
#include "tools/z3dwrite/Z3dModelFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

using namespace TS50;
namespace fs = std::filesystem;

namespace {

// A figure of the process from /proc/self/status, in kilobytes ("VmHWM": the peak resident set).
long StatusKilobytes(const char* key) {
    std::ifstream status("/proc/self/status");
    const std::string prefix = std::string(key) + ":";
    for (std::string line; std::getline(status, line);)
        if (line.rfind(prefix, 0) == 0) return std::stol(line.substr(prefix.size()));
    return -1;
}

int Write(const fs::path& folder, const std::vector<size_t>& sizes) {
    fs::create_directories(folder);
    // The base name the loads below give the files: "user:", the shape, the size and "-within".
    for (const std::string& shape : CostlyZ3dShapeNames()) {
        for (const size_t bytes : sizes) {
            const std::string stem = shape + "-" + std::to_string(bytes);
            const size_t parsed = PaddingWithinZ3dBound(TZ3dBound::kParse, shape, bytes, 5 + stem.size());
            std::ofstream(folder / (stem + ".z3d"), std::ios::binary)
                << MakeCostlyZ3dFile(shape, bytes, parsed);
            const std::string within = stem + "-within";
            const size_t loaded = PaddingWithinZ3dBound(TZ3dBound::kLoad, shape, bytes, 5 + within.size());
            std::ofstream(folder / (within + ".z3d"), std::ios::binary)
                << MakeCostlyZ3dFile(shape, bytes, loaded);
            std::printf("%s.z3d (padding %zu) and %s.z3d (padding %zu)\n", stem.c_str(), parsed,
                        within.c_str(), loaded);
        }
    }
    std::ofstream(folder / "quads100.z3d", std::ios::binary)
        << MakeZ3dModelFile({.parts = 100, .textures = 100});
    std::ofstream(folder / "refused-animations.z3d", std::ios::binary)
        << MakeRefusedAnimationsZ3dFile(16u << 20);
    std::printf("quads100.z3d and refused-animations.z3d\n");
    return 0;
}

// Loads one file in this process and prints its line.
void Load(const fs::path& folder, const std::string& name) {
    RegisterCurrentThread();
    TPosixFileSystem::BindDefault();
    ClearFileIndex();
    SetFolderRoots(folder.c_str(), (folder / "common").c_str(), (folder / "desktop/").c_str());
    const fs::path logFolder = fs::temp_directory_path() / ("z3d-load-bench-" + std::to_string(getpid()));
    SetLogFolder(logFolder.c_str());
    TAssetManager assets;
    const size_t bytes = fs::file_size(folder / name);

    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKilobytes("VmHWM");
    const auto start = std::chrono::steady_clock::now();
    std::shared_ptr<TContainerFile> container = TContainerFile::Load(str("user:") + name.c_str(), true);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    const long peak = StatusKilobytes("VmHWM");
    const bool loaded = container && container->GetLoadState() == kLoaded;

    std::string refusal;
    size_t logLines = 0;
    std::ifstream log(GetLogPath().CStr());
    for (std::string line; std::getline(log, line); ++logLines)
        if (line.find("TZ3dFile : ") != std::string::npos) refusal = line.substr(line.find("TZ3dFile : "));
    std::printf("%-32s %10zu bytes %8.3f s  peak %8.1f MB (%.1f MB before)  %s, %zu log lines\n",
                name.c_str(), bytes, seconds, peak / 1024.0, before / 1024.0, loaded ? "loaded" : "refused",
                logLines);
    if (!refusal.empty()) std::printf("    %s\n", refusal.c_str());
    std::ifstream in(folder / name, std::ios::binary);
    const std::string file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    TZ3dObjects objects;
    const size_t keyBytes = name.size() - 4 + 5 + 2; // "user:" and the name without ".z3d", "<" and ">"
    if (MeasureZ3dObjects(file.data(), file.size(), objects, keyBytes))
        std::printf("    estimated %.1f times the file, took %.1f\n", double(objects.load) / double(bytes),
                    (peak - before) * 1024.0 / double(bytes));
    std::fflush(stdout);
    std::error_code error;
    fs::remove_all(logFolder, error);
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::string(argv[1]) == "write") {
        std::vector<size_t> sizes;
        for (int i = 3; i < argc; ++i)
            sizes.push_back(std::strtoull(argv[i], nullptr, 10));
        if (sizes.empty()) sizes = {64u << 10, 8u << 20};
        return Write(argv[2], sizes);
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: bench_model_z3d_load write FOLDER [BYTES...] | FOLDER [FILE...]\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[1]);
    std::vector<std::string> names;
    for (int i = 2; i < argc; ++i)
        names.push_back(argv[i]);
    if (names.empty()) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".z3d") names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
    }
    for (const std::string& name : names) {
        // A process each, so that each peak is the load's own.
        const pid_t child = fork();
        if (child == 0) {
            Load(folder, name);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%-32s failed (status %d)\n", name.c_str(), status);
    }
    return 0;
}
