// Hostile XML through the program's real readers: each shape (a text that costs a reader far more
// than its size, or one a little under a bound the readers keep) runs in a child process of its
// own, which prints the seconds the read took, the process's peak resident memory and what the
// reader made of it. The readers: the game's data files with their includes and link nodes
// (levels, maps, tutorials, draw specifications: XmlExpandIncludes), the settings file
// (LoadSettingsFile) and COLLADA models (TDaeFile).
//
//   bench_game_xml_bounds [--timeout SECONDS] [SHAPE...]   the shapes named, or all of them
//   bench_game_xml_bounds --list                           the shapes' names
//   bench_game_xml_bounds --shipped PROGRAM_FOLDER         what each shipped data file merges
//
// --shipped loads every XML file of PROGRAM_FOLDER/assets and assets/levels as the game loads its
// data files and prints the files, nodes and bytes it merges (see KTinyXmlAux), largest last.

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/model/TDaeFile.h"
#include "core/system/Settings.h"
#include "core/system/XmlText.h"
#include "game/framework/KTinyXmlAux.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/core/system/HostileXml.h"
#include "tests/game/framework/LinkShapes.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <sys/wait.h>
#include <tinyxml.h>
#include <unistd.h>
#include <vector>

using namespace TS50;
using namespace TS50::hostile;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

enum class eReader { kDataFile, kSettings, kDae };

const char* ReaderName(eReader reader) {
    switch (reader) {
    case eReader::kDataFile:
        return "data file";
    case eReader::kSettings:
        return "settings";
    case eReader::kDae:
        return "COLLADA";
    }
    return "";
}

// One shape: the files it is made of, the first being the one read. Data files are "f0.xml",
// "f1.xml"... (an include names "f1"); the others have one file.
struct sShape {
    const char* name;
    eReader reader;
    std::function<std::vector<std::string>()> files;
};

constexpr size_t kKilo = 1024;
constexpr size_t kMega = 1024 * 1024;

std::string Collada(const std::string& inside) {
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?><COLLADA xmlns=\"http://www.collada.org/2005/11/"
           "COLLADASchema\" version=\"1.4.1\"><asset/>" +
           inside + "</COLLADA>";
}

std::string Settings(const std::string& inside) {
    return "<settings><title>x</title>" + inside + "</settings>";
}

// Elements of kXmlMaxAttributes attributes each, filling about bytes.
std::string FullElements(size_t bytes) {
    const std::string element = ElementWithAttributes(kXmlMaxAttributes);
    return Repeated(element, bytes / element.size());
}

const std::vector<sShape>& Shapes() {
    using KTinyXmlAux::kMaxMergedBytes;
    static const std::vector<sShape> shapes = {
        // Link nodes copying an element of one long attribute 100,000 times.
        {"link-fan-1k-attribute", eReader::kDataFile,
         [] { return std::vector<std::string>{LinkFanDocument(ElementWithLongAttribute(kKilo), 10, 5)}; }},
        {"link-fan-4k-attribute", eReader::kDataFile,
         [] {
             return std::vector<std::string>{LinkFanDocument(ElementWithLongAttribute(4 * kKilo), 10, 5)};
         }},
        {"link-fan-16k-attribute", eReader::kDataFile,
         [] {
             return std::vector<std::string>{LinkFanDocument(ElementWithLongAttribute(16 * kKilo), 10, 5)};
         }},
        // 1,000 copies of an attribute a little under a thousandth of the byte bound.
        {"link-row-under-byte-bound", eReader::kDataFile,
         [] {
             return std::vector<std::string>{
                 LinkRowDocument(ElementWithLongAttribute(kMaxMergedBytes / 1000 * 9 / 10), 1000)};
         }},
        // A file of one attribute included 64 times.
        {"include-1M-attribute-64-times", eReader::kDataFile,
         [] {
             return std::vector<std::string>{IncludingDocument("f1", 64),
                                             "<version>" + ElementWithLongAttribute(kMega) + "</version>"};
         }},
        {"include-4M-attribute-64-times", eReader::kDataFile,
         [] {
             return std::vector<std::string>{IncludingDocument("f1", 64),
                                             "<version>" + ElementWithLongAttribute(4 * kMega) +
                                                 "</version>"};
         }},
        // Included as often as fits a little under the byte bound: each include is read and copied.
        {"include-under-byte-bound", eReader::kDataFile,
         [] {
             return std::vector<std::string>{IncludingDocument("f1", 7),
                                             "<version>" + ElementWithLongAttribute(kMega) + "</version>"};
         }},
        // One element of 40,000 attributes.
        {"attributes-40000", eReader::kSettings,
         [] { return std::vector<std::string>{Settings(ElementWithAttributes(40000))}; }},
        {"attributes-40000-collada", eReader::kDae,
         [] { return std::vector<std::string>{Collada(ElementWithAttributes(40000, "extra"))}; }},
        // An element of 1,000 attributes copied 10,000 times by link nodes.
        {"link-fan-1000-attributes", eReader::kDataFile,
         [] { return std::vector<std::string>{LinkFanDocument(ElementWithAttributes(1000), 10, 4)}; }},
        // Elements with as many attributes as one may have.
        {"attributes-at-bound", eReader::kSettings,
         [] { return std::vector<std::string>{Settings(ElementWithAttributes(kXmlMaxAttributes))}; }},
        {"attributes-at-bound-64k", eReader::kSettings,
         [] { return std::vector<std::string>{Settings(FullElements(64 * kKilo))}; }},
        {"attributes-at-bound-16M", eReader::kSettings,
         [] { return std::vector<std::string>{Settings(FullElements(16 * kMega))}; }},
        // For comparison: the same size in elements of 16 attributes, and in elements of none.
        {"attributes-16-16M", eReader::kSettings,
         [] {
             const std::string element = ElementWithAttributes(16);
             return std::vector<std::string>{Settings(Repeated(element, 16 * kMega / element.size()))};
         }},
        {"elements-16M", eReader::kSettings,
         [] { return std::vector<std::string>{Settings(Repeated("<e/>", 16 * kMega / 4))}; }},
        {"attributes-at-bound-16M-collada", eReader::kDae,
         [] { return std::vector<std::string>{Collada("<extra>" + FullElements(16 * kMega) + "</extra>")}; }},
        {"link-row-attributes-at-bound", eReader::kDataFile,
         [] {
             return std::vector<std::string>{
                 LinkRowDocument(ElementWithAttributes(kXmlMaxAttributes),
                                 CopiesInBytes(kXmlMaxAttributes, kMaxMergedBytes * 9 / 10))};
         }},
        // Link nodes whose cost lies in the steps around the copies: 24 blocks each copied inside
        // the copy of the one before (each copy's record of the blocks it came from doubled at
        // every level before), a map of 64,000 tables, link nodes to a missing id among 70,000
        // children of the root, link nodes each refused for nesting after measuring their block.
        {"link-chain-24", eReader::kDataFile, [] { return std::vector<std::string>{LinkChainDocument(24)}; }},
        {"map-64000-tables", eReader::kDataFile,
         [] { return std::vector<std::string>{TableFanMap(80, 10)}; }},
        {"missing-links-24k", eReader::kDataFile,
         [] { return std::vector<std::string>{MissingLinksDocument(2000, 35, 800)}; }},
        {"deep-target-links-81k", eReader::kDataFile,
         [] { return std::vector<std::string>{DeepTargetLinksDocument(4000, 510, 3400)}; }},
        // The worst shapes of up to 100 kB found.
        {"worst-link-chain-100k", eReader::kDataFile,
         [] { return std::vector<std::string>{LinkChainDocument(2350)}; }},
        {"worst-link-list-100k", eReader::kDataFile,
         [] { return std::vector<std::string>{LinkListDocument(2700)}; }},
        {"worst-missing-links-100k", eReader::kDataFile,
         [] { return std::vector<std::string>{MissingLinksDocument(4000, 17, 4200)}; }},
        {"worst-deep-target-links-100k", eReader::kDataFile,
         [] { return std::vector<std::string>{DeepTargetLinksDocument(5000, 510, 4000)}; }},
        {"worst-link-fan-100k", eReader::kDataFile,
         [] { return std::vector<std::string>{LinkFanDocument(Repeated("<x/>", 20000), 20, 3)}; }},
        {"worst-link-row-attributes-100k", eReader::kDataFile,
         [] {
             return std::vector<std::string>{LinkRowDocument(ElementWithAttributes(kXmlMaxAttributes), 4000)};
         }},
        {"worst-link-row-text-100k", eReader::kDataFile,
         [] {
             return std::vector<std::string>{LinkRowDocument(ElementWithLongAttribute(20 * kKilo), 3800)};
         }},
        {"worst-links-before-deep-target-100k", eReader::kDataFile,
         [] { return std::vector<std::string>{LinksBeforeDeepTargetDocument(10000, 510, 2500)}; }},
        {"worst-deep-links-to-empty-100k", eReader::kDataFile,
         [] { return std::vector<std::string>{DeepLinksToEmptyDocument(500, 5000)}; }},
        {"worst-include-cycles-100k", eReader::kDataFile,
         [] { return std::vector<std::string>{IncludingDocument("f0", 8000)}; }},
        {"worst-include-100k", eReader::kDataFile,
         [] {
             return std::vector<std::string>{IncludingDocument("f1", 64),
                                             "<version>" + Repeated("<e/>", 24000) + "</version>"};
         }},
    };
    return shapes;
}

long StatusKilobytes(const char* field) {
    std::ifstream status("/proc/self/status");
    const size_t length = std::strlen(field);
    for (std::string line; std::getline(status, line);)
        if (line.compare(0, length, field) == 0) return std::stol(line.substr(length));
    return -1;
}

std::string DataFileOutcome() {
    const std::shared_ptr<KTinyXmlAux::sDocumentData> data = XmlExpandIncludes("", "f0.xml", nullptr, true);
    str message;
    if (XmlGetLoadError(*data, message)) return std::string("refused or failed: ") + message.CStr();
    size_t nodes = 0;
    std::function<void(const TiXmlNode*)> count = [&](const TiXmlNode* node) {
        ++nodes;
        for (const TiXmlNode* child = node->FirstChild(); child; child = child->NextSibling())
            count(child);
    };
    count(&data->document);
    return "loaded, " + std::to_string(nodes) + " nodes";
}

std::string SettingsOutcome() {
    const bool read = LoadSettingsFile("f0.xml");
    ClearSettings();
    return read ? "loaded" : "refused or failed";
}

std::string DaeOutcome() {
    static TAssetManager assets;
    auto container = std::make_shared<TDaeFile>("f0.xml");
    container->EnsureLoaded();
    const bool loaded = container->GetLoadState() == kLoaded;
    container.reset();
    assets.ReleaseAll();
    return loaded ? "loaded" : "refused or failed";
}

// Runs in the child: makes the files, reads the first, writes "seconds peak-kB outcome" to out.
void RunShape(const sShape& shape, int out) {
    TPosixFileSystem::BindDefault();
    SetLogFolder(nullptr);
    const std::vector<std::string> files = shape.files();
    for (size_t i = 0; i < files.size(); ++i)
        RegisterMemoryFile(str::Printf("f%zu.xml", i), files[i].data(), uint32_t(files[i].size()));
    // The peak from here on: the files are resident already.
    std::ofstream("/proc/self/clear_refs") << "5";
    const Clock::time_point start = Clock::now();
    const std::string outcome = shape.reader == eReader::kDataFile   ? DataFileOutcome()
                                : shape.reader == eReader::kSettings ? SettingsOutcome()
                                                                     : DaeOutcome();
    const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
    const std::string line = std::to_string(seconds) + " " + std::to_string(StatusKilobytes("VmHWM:")) + " " +
                             outcome.substr(0, 120) + "\n";
    (void)!::write(out, line.data(), line.size());
}

size_t TotalBytes(const sShape& shape) {
    size_t total = 0;
    for (const std::string& file : shape.files())
        total += file.size();
    return total;
}

void Measure(const sShape& shape, unsigned timeout) {
    int channel[2];
    if (::pipe(channel) != 0) return;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        ::alarm(timeout);
        RunShape(shape, channel[1]);
        std::_Exit(0);
    }
    ::close(channel[1]);
    std::string reply;
    char buffer[256];
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;)
        reply.append(buffer, size_t(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::printf("%-34s %-9s %10zu  ", shape.name, ReaderName(shape.reader), TotalBytes(shape));
    double seconds = 0;
    long peak = 0;
    int used = 0;
    if (reply.empty() || std::sscanf(reply.c_str(), "%lf %ld %n", &seconds, &peak, &used) < 2)
        std::printf("%s\n", WIFSIGNALED(status) && WTERMSIG(status) == SIGALRM
                                ? ("stopped after " + std::to_string(timeout) + " s").c_str()
                                : "the child failed");
    else
        std::printf("%8.3f %9.1f  %s", seconds, double(peak) / 1024.0, reply.c_str() + used);
    std::fflush(stdout);
}

int Shipped(const char* programFolder) {
    fs::current_path(programFolder);
    TPosixFileSystem::BindDefault();
    SetLogFolder(nullptr);
    ScanFolderIntoIndex("assets", str());
    struct sRow {
        std::string file;
        KTinyXmlAux::sMergedSize size;
    };
    std::vector<sRow> rows;
    for (const char* folder : {"assets", "assets/levels"})
        for (const fs::directory_entry& entry : fs::directory_iterator(folder)) {
            if (entry.path().extension() != ".xml") continue;
            const std::string name = entry.path().filename().string();
            const auto data =
                XmlExpandIncludes((std::string(folder) + "/").c_str(), name.c_str(), nullptr, true);
            str message;
            if (XmlGetLoadError(*data, message)) std::printf("%s: %s\n", name.c_str(), message.CStr());
            rows.push_back({std::string(folder) + "/" + name, data->merged});
        }
    // Largest share of the budget of work last.
    const auto share = [](const sRow& row) { return double(row.size.work) / double(row.size.workBudget); };
    std::sort(rows.begin(), rows.end(), [&](const sRow& a, const sRow& b) { return share(a) < share(b); });
    std::printf("%-44s %6s %8s %10s %10s %10s %7s\n", "file", "files", "nodes", "bytes", "work", "budget",
                "share");
    for (const sRow& row : rows)
        std::printf("%-44s %6zu %8zu %10zu %10zu %10zu %6.1f%%\n", row.file.c_str(), row.size.files,
                    row.size.nodes, row.size.bytes, row.size.work, row.size.workBudget, 100 * share(row));
    std::printf("bounds: %zu files, %zu bytes; work: %zu a byte of the files read, and %zu\n",
                KTinyXmlAux::kMaxIncludedFiles, KTinyXmlAux::kMaxMergedBytes, KTinyXmlAux::kWorkPerByte,
                KTinyXmlAux::kWorkAllowance);
    return 0;
}

} // namespace

int main(int argc, char** argv) {
    unsigned timeout = 600;
    std::vector<std::string> wanted;
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument == "--shipped" && i + 1 < argc) return Shipped(argv[i + 1]);
        if (argument == "--timeout" && i + 1 < argc) {
            timeout = unsigned(std::atoi(argv[++i]));
        } else if (argument == "--list") {
            for (const sShape& shape : Shapes())
                std::printf("%s\n", shape.name);
            return 0;
        } else {
            wanted.push_back(argument);
        }
    }
    std::printf("%-34s %-9s %10s  %8s %9s  %s\n", "shape", "reader", "bytes", "seconds", "peak MB",
                "outcome");
    for (const sShape& shape : Shapes())
        if (wanted.empty() || std::find(wanted.begin(), wanted.end(), shape.name) != wanted.end())
            Measure(shape, timeout);
    return 0;
}
