// A registered memory file read through the file functions. The first bytes of the input are a
// script of seeks, reads and line reads; the whole input is the file.
#include "core/files/FileFunctions.h"
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"

#include <cstdint>
#include <vector>

using namespace TS50;

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("fuzz.bin", data, size);
    TFile* file = FileOpen(input.Name(), kFileRead);
    if (!file) return 0;
    std::vector<char> buffer(80);
    for (size_t step = 0; step < size && step < 24; ++step) {
        const uint8_t op = data[step];
        const int amount = int(int8_t(data[(step + 1) % size])) * 3;
        switch (op % 7) {
        case 0:
            FileSeek(file, amount, op % 3);
            break;
        case 1:
            (void)FileRead(file, buffer.data(), uint32_t(op % buffer.size()));
            break;
        case 2:
            (void)FileGetc(file);
            break;
        case 3:
            FileUngetc(file);
            break;
        case 4:
            (void)FileGets(file, buffer.data(), 1 + op % int(buffer.size()));
            break;
        case 5:
            (void)FileTell(file), (void)FileEof(file);
            break;
        default:
            (void)FileWrite(file, buffer.data(), 4); // members are read-only
            break;
        }
    }
    FileClose(file);
    return 0;
}
