// Seeds for the CSV harness: lines of many short fields with a quote at the end. Each field looked
// for the next quote as far as the end of the line, so a line cost the square of its fields (the
// harness also splits the whole input as one line).
#include "fuzz/support/FuzzSeedFile.h"

#include <string>

using namespace TS50;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    std::string fields;
    while (fields.size() < 64 * 1024 - 2)
        fields += "a,";
    std::string line;
    while (line.size() < 2044)
        line += "a,";
    std::string lines;
    while (lines.size() + line.size() + 2 <= 64 * 1024)
        lines += line + "\"\n";
    const bool written = WriteSeedFile(folder, "fields-then-quote-64k.csv", fields + "\"") &&
                         WriteSeedFile(folder, "long-lines-then-quote-64k.csv", lines);
    return written ? 0 : 1;
}
