// The game's CSV tables: a file read through the file layer, each row joined and written back,
// and the whole input split as one line. Rows that the dialect can carry must read back as they
// were written.
#include "fuzz/support/FuzzCost.h"
#include "fuzz/support/FuzzEnvironment.h"
#include "fuzz/support/FuzzInputFile.h"
#include "game/framework/KDataParser.h"

#include <cstdint>
#include <cstring>
#include <string>

using namespace TS50;

namespace {

// What writing and reading again keeps: no comma, quote or line break in a field, no empty
// line, no comment, and no line cut in two.
bool SurvivesARoundTrip(const KDataParser::Row& row) {
    const str line = KDataParser::JoinFields(row);
    if (line.IsEmpty() || line.ByteLength() > KDataParser::kLineBufferSize - 1) return false;
    if (line.CStr()[0] == '*') return false;
    for (const str& field : row)
        if (std::strpbrk(field.CStr(), ",\"\r\n") != nullptr) return false;
    return true;
}

} // namespace

int FuzzOneInput(const uint8_t* data, size_t size) {
    FuzzEnvironment::Prepare();
    FuzzInputFile input("fuzz.csv", data, size);
    KDataParser parser;
    parser.ReadFile(input.Name());

    KDataParser::Rows kept;
    for (const KDataParser::Row& row : *parser.GetRows())
        if (SurvivesARoundTrip(row)) kept.push_back(row);
    if (!kept.empty() && KDataParser::WriteFile("user:fuzz-out.csv", kept)) {
        KDataParser again;
        again.ReadFile("user:fuzz-out.csv");
        if (*again.GetRows() != kept) __builtin_trap();
    }

    const std::string bytes(reinterpret_cast<const char*>(data), size);
    (void)KDataParser::SplitLine(str(bytes.c_str(), static_cast<int>(std::strlen(bytes.c_str()))));
    return 0;
}
