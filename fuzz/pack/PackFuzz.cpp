// A pack file (".hvp"): mounting its table, then opening and reading every member it lists, with
// seeks around each member's ends.
#include "core/files/FileFunctions.h"
#include "core/files/FilePaths.h"
#include "core/files/TFileMapHandler.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    // Packs are mapped from disk. The same path each time: a remount takes the same slot.
    const std::string path = FuzzEnvironment::ScratchFolder() + "/fuzz.hvp";
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(data, 1, size, out);
        std::fclose(out);
    }
    if (TFileMapHandler::Mount(str("::") + path.c_str())) {
        std::vector<char> buffer(64);
        int members = 0;
        for (str cursor; FindFiles("", cursor, true) && members < 32; ++members) {
            TFile* file = FileOpen(cursor, kFileRead);
            if (!file) continue;
            while (FileRead(file, buffer.data(), uint32_t(buffer.size())) > 0) {
            }
            FileSeek(file, -3, 2);
            (void)FileGetc(file);
            FileUngetc(file);
            FileSeek(file, 1 << 30, 0);
            (void)FileRead(file, buffer.data(), 8);
            FileSeek(file, -(1 << 30), 1);
            (void)FileGets(file, buffer.data(), int(buffer.size()));
            FileClose(file);
        }
    }
    ClearFileIndex();
    return 0;
}
