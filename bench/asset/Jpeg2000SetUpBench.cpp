// JPEG-2000 codestreams whose headers set up much or little for the decoder: the CPU time and peak
// memory of each load, each in a process of its own, beside the work the pre-read counts for it.
//
//   bench_asset_jpeg2000_setup write FOLDER
//     writes the shapes (tests/core/asset/Jpeg2000Shapes.h): hostile files of a hundred bytes, sound
//     pictures of the largest size, and for each thing the decoder sets up a shape made of little
//     else, as close to the budget of work as its geometry goes;
//   bench_asset_jpeg2000_setup [--decoder] FOLDER [FILE...]
//     loads each file of the folder (every .j2k and .jp2 file unless named) as the program does, as
//     "user:FILE" (the pre-read here, the decode in the decoder program beside this one), or with
//     --decoder through the library alone in this process, without the pre-read or the program's
//     limits, and prints its size, the work counted, the load's CPU seconds (this process's and the
//     decoder program's), the peak resident memory of this process before and during the load and of
//     the decoder program, and whether it loaded, with the reader's last log line.
#include "core/asset/Jpeg2000Codec.h"
#include "core/asset/Jpeg2000SetUp.h"
#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/system/TThread.h"
#include "platform/posix/TPosixCappedProcess.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/asset/Jpeg2000Shapes.h"

#include <algorithm>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include <openjpeg.h>

using namespace TS50;
using namespace TS50::jpeg2000shapes;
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

double CpuSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return double(now.tv_sec) + double(now.tv_nsec) / 1e9;
}

// The CPU seconds and peak resident megabytes of the programs this process started and waited for.
double ChildCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
           double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

double ChildPeakMegabytes() {
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_maxrss) / 1024.0;
}

Shape Square(unsigned side, unsigned components = 1) {
    Shape shape;
    shape.width = shape.height = side;
    shape.components.assign(components, Component{});
    return shape;
}

int Write(const fs::path& folder) {
    fs::create_directories(folder);
    std::vector<std::pair<std::string, Shape>> shapes = {
        {"precincts-2x2-2048", TinyPrecincts(1)},
        {"precincts-2x2-2048-two-components", TinyPrecincts(2)},
        {"code-blocks-4x4-rgba-2048-layers-32", TinyCodeBlocks()},
        {"rgb-2048-tiles-64", SoundTiles(3, 1)},
        {"rgba-2048-tiles-64-layers-32", SoundTiles(4, 32)},
    };
    Shape manyComponents = Square(2048, 64);
    shapes.push_back({"components-64-2048", manyComponents});
    Shape rgba = Square(2048, 4);
    shapes.push_back({"rgba-2048", rgba});
    rgba.style.layers = 32;
    rgba.style.levels = 11;
    rgba.style.codeBlockWidth = rgba.style.codeBlockHeight = 4;
    shapes.push_back({"rgba-2048-layers-32-levels-11-code-blocks-16x16", rgba});
    // Near the budget, each made of little but one thing: samples, code blocks, precincts, packets
    // and the iterator's table, tiles.
    shapes.push_back({"components-11-2048", Square(2048, 11)});
    Shape codeBlocks = Square(2048);
    codeBlocks.style.codeBlockWidth = codeBlocks.style.codeBlockHeight = 2;
    shapes.push_back({"code-blocks-4x4-2048", codeBlocks});
    Shape precincts = Square(512);
    precincts.style.precincts = Precincts(5, 1);
    shapes.push_back({"precincts-2x2-512", precincts});
    Shape packets = Square(384);
    packets.style.layers = 32;
    packets.style.order = 2;
    packets.style.precincts = Precincts(5, 1);
    shapes.push_back({"precincts-2x2-384-layers-32-by-position", packets});
    Shape tiles = Square(2048);
    tiles.tileWidth = tiles.tileHeight = 32;
    tiles.style.layers = 32;
    shapes.push_back({"tiles-32x32-2048-layers-32", tiles});
    std::vector<std::pair<std::string, Bytes>> files;
    for (const auto& [name, shape] : shapes)
        files.push_back({name + ".j2k", Codestream(shape)});
    // What the pre-read does not count but the decoder program's limits bound: every code block given
    // 88 coding passes by its packet header, in four and in eleven components; and palettes making
    // 128 and 255 components of one, which the pre-read counts.
    files.push_back({"coding-passes-88-rgba-2048.j2k", CodingPasses(4)});
    files.push_back({"coding-passes-88-11-components-2048.j2k", CodingPasses(11)});
    Shape grey = Square(2048);
    grey.dataBytes = 0;
    files.push_back({"palette-128-columns-2048.jp2", WithPalette(Codestream(grey), 2048, 2048, 128, 1)});
    files.push_back({"palette-255-columns-2048.jp2", WithPalette(Codestream(grey), 2048, 2048, 255, 1)});
    for (const auto& [name, bytes] : files) {
        std::ofstream(folder / name, std::ios::binary)
            .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        std::printf("%s\n", name.c_str());
    }
    return 0;
}

// The library alone on the file, as the program drove it before its headers were read first.
bool DecodeWithoutPreRead(const fs::path& path) {
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_TRUE);
    opj_codec_t* codec = opj_create_decompress(path.extension() == ".jp2" ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);
    opj_image_t* image = nullptr;
    const bool decoded = stream && opj_setup_decoder(codec, &parameters) &&
                         opj_read_header(stream, codec, &image) && opj_decode(codec, stream, image) &&
                         opj_end_decompress(codec, stream);
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    if (stream) opj_stream_destroy(stream);
    return decoded;
}

// Loads one file in this process and prints its line.
void Load(const fs::path& folder, const std::string& name, bool decoderAlone) {
    RegisterCurrentThread();
    TPosixFileSystem::BindDefault();
    TPosixCappedProcess::BindDefault();
    ClearFileIndex();
    SetFolderRoots(folder.c_str(), (folder / "common").c_str(), (folder / "desktop/").c_str());
    const fs::path logFolder =
        fs::temp_directory_path() / ("jpeg2000-setup-bench-" + std::to_string(getpid()));
    SetLogFolder(logFolder.c_str());
    std::ifstream in(folder / name, std::ios::binary);
    const std::vector<unsigned char> file((std::istreambuf_iterator<char>(in)),
                                          std::istreambuf_iterator<char>());
    Jpeg2000SetUp setUp;
    Jpeg2000Boxes boxes;
    if (fs::path(name).extension() != ".jp2")
        boxes.codestream = 0;
    else
        ReadJpeg2000Boxes(Jpeg2000MemoryBytes(file), boxes);
    CountJpeg2000SetUp(Jpeg2000MemoryBytes(file), boxes.codestream, 1LL << 40, setUp,
                       boxes.paletteComponents);

    std::ofstream("/proc/self/clear_refs") << "5";
    const long before = StatusKilobytes("VmHWM");
    const double start = CpuSeconds();
    const double childStart = ChildCpuSeconds();
    bool loaded = false;
    if (decoderAlone) {
        loaded = DecodeWithoutPreRead(folder / name);
    } else {
        unsigned char* pixels = nullptr;
        int width = 0, height = 0;
        bool alpha = false;
        loaded = LoadJpeg2000(str("user:") + name.c_str(), pixels, width, height, alpha);
        if (loaded) FreeJpeg2000Pixels(pixels);
    }
    const double seconds = CpuSeconds() - start;
    const double childSeconds = ChildCpuSeconds() - childStart;
    const long peak = StatusKilobytes("VmHWM");

    std::string lastLine;
    std::ifstream log(GetLogPath().CStr());
    for (std::string line; std::getline(log, line);)
        if (line.find("JPEG-2000") != std::string::npos) lastLine = line.substr(line.find("JPEG-2000"));
    std::printf("%-48s %7zu bytes  work %8.1f M  %7.3f s + decoder %6.3f s  peak %7.1f MB (%.1f MB before), "
                "decoder %6.1f MB  %s\n",
                name.c_str(), file.size(), double(setUp.Work()) / 1e6, seconds, childSeconds, peak / 1024.0,
                before / 1024.0, ChildPeakMegabytes(), loaded ? "loaded" : "not loaded");
    if (!lastLine.empty()) std::printf("    %s\n", lastLine.c_str());
    std::fflush(stdout);
    std::error_code error;
    fs::remove_all(logFolder, error);
}

} // namespace

int main(int argc, char** argv) {
    if (argc == 3 && std::string(argv[1]) == "write") return Write(argv[2]);
    int first = 1;
    const bool decoderAlone = argc > 1 && std::string(argv[1]) == "--decoder";
    if (decoderAlone) ++first;
    if (argc <= first) {
        std::fprintf(stderr,
                     "usage: bench_asset_jpeg2000_setup write FOLDER | [--decoder] FOLDER [FILE...]\n");
        return 2;
    }
    const fs::path folder = fs::absolute(argv[first]);
    std::vector<std::string> names(argv + first + 1, argv + argc);
    if (names.empty()) {
        for (const auto& entry : fs::directory_iterator(folder))
            if (entry.path().extension() == ".j2k" || entry.path().extension() == ".jp2")
                names.push_back(entry.path().filename().string());
        std::sort(names.begin(), names.end());
    }
    std::printf("budget of work: %.1f M\n", double(kJpeg2000WorkBudget) / 1e6);
    std::fflush(stdout);
    for (const std::string& name : names) {
        // A process each, so that each peak is the load's own.
        const pid_t child = fork();
        if (child == 0) {
            Load(folder, name, decoderAlone);
            std::_Exit(0);
        }
        int status = 0;
        waitpid(child, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
            std::printf("%-48s failed (status %d)\n", name.c_str(), status);
    }
    return 0;
}
