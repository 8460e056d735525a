// The command line's switch readers, and the path resolver on the same text taken as a path.
#include "core/files/FileFunctions.h"
#include "core/files/FilePaths.h"
#include "core/system/TCommandLine.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <cstdint>
#include <string>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const str line(bytes.c_str(), int(bytes.size()));

    str word;
    uint32_t handle = 0;
    (void)TCommandLine::ParseOptions(line);
    (void)TCommandLine::GetCheatCode(line, word);
    (void)TCommandLine::GetWord(line, "-url=", word);
    (void)TCommandLine::GetWorkingFolder(line, word);
    (void)TCommandLine::GetHostWindow(line, handle);
    (void)TCommandLine::GetHostProgram(line, word);

    // The same bytes as arguments (split at zero bytes), joined the way the program joins argv.
    std::vector<std::string> args(1, "lustrin");
    args.emplace_back();
    for (char c : bytes) {
        if (c == 0)
            args.emplace_back();
        else
            args.back() += c;
    }
    std::vector<const char*> argv;
    for (const std::string& arg : args)
        argv.push_back(arg.c_str());
    const str joined = TCommandLine::Join(int(argv.size()), argv.data());
    (void)TCommandLine::ParseOptions(joined);
    (void)TCommandLine::GetWorkingFolder(joined, word);

    // As a path: resolution, existence and a walk of the index from it.
    (void)ResolvePath(line, true);
    (void)ResolvePath(line, false);
    (void)FileExists(line);
    str cursor;
    for (int i = 0; i < 8 && FindFiles(line, cursor, true); ++i) {
    }
    ClearFileIndex();
    return 0;
}
