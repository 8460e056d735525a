// Writes the compressed ("ZXML") form of a small workbook, with its header lengths right and wrong,
// and 64 kB workbooks whose searches ran to the end of the text again and again: rows without
// cells, and a cell of character references that never end.
#include "fuzz/support/FuzzSeedFile.h"

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>
#include <zlib.h>

namespace {

const char kWorkbook[] =
    "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>"
    "<Row><Cell><Data ss:Type=\"String\">TITLE</Data></Cell><Cell><Data>Caf&#233; &amp; "
    "%1%</Data></Cell></Row>"
    "<Row><Cell><Data>NAME</Data></Cell><Cell><Data>Ann</Data></Cell></Row>"
    "<Row><Cell><Data>flash01_02</Data></Cell><Cell><Data>Hello %NAME% 100%%</Data></Cell></Row>"
    "</Table></Worksheet></Workbook>";

// Writes the lowest byte first whatever the host's byte order: 0x1234 becomes 34 12 00 00.
void PutLittle(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i)
        out.push_back(uint8_t(value >> (8 * i)));
}

// Lays out the tag in bytes 0 to 3, the packed length at 4, the plain length at 8 and the data
// from 12. The two lengths are stored as given and never compared with `packed`, which lets main
// write headers that contradict their data.
void Write(const std::string& folder, const char* name, uint32_t storedPacked, uint32_t storedPlain,
           const std::vector<uint8_t>& packed) {
    std::vector<uint8_t> file{'Z', 'X', 'M', 'L'};
    PutLittle(file, storedPacked);
    PutLittle(file, storedPlain);
    file.insert(file.end(), packed.begin(), packed.end());
    if (std::FILE* out = std::fopen((folder + "/" + name).c_str(), "wb")) {
        std::fwrite(file.data(), 1, file.size(), out);
        std::fclose(out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    // Leaves out the literal's closing zero byte, so only the markup is compressed.
    const uLong plain = sizeof kWorkbook - 1;
    // Worst-case size: `compress` reads `packedSize` as the room in the buffer and overwrites it
    // with the bytes used, hence the resize afterwards.
    uLongf packedSize = compressBound(plain);
    std::vector<uint8_t> packed(packedSize);
    if (compress(packed.data(), &packedSize, reinterpret_cast<const Bytef*>(kWorkbook), plain) != Z_OK)
        return 1;
    packed.resize(packedSize);
    Write(argv[1], "zxml", uint32_t(packedSize), uint32_t(plain), packed);
    // The data stays intact in both bad files; only one header length is false in each, the plain
    // one here and the packed one, four times too large, below.
    Write(argv[1], "zxml-short-plain", uint32_t(packedSize), 16, packed);
    Write(argv[1], "zxml-long-packed", uint32_t(packedSize) * 4, uint32_t(plain), packed);
    constexpr size_t kBytes = 64 * 1024;
    std::string rows, references = "<Row><Data>LABEL</Data><Data>";
    // Four bytes a turn reach 65536 exactly, after 16384 unclosed tags; the text added on writing
    // comes on top of that.
    while (rows.size() < kBytes)
        rows += "<Row";
    while (references.size() < kBytes)
        references += "&#";
    const bool written = TS50::WriteSeedFile(argv[1], "rows-without-cells-64k", rows + "<Data>x<") &&
                         TS50::WriteSeedFile(argv[1], "references-without-end-64k", references + "<");
    return written ? 0 : 1;
}
