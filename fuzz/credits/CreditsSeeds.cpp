// Seeds for the credits harness: credits of one line of 64 kB, of names, of headings (each "[" and
// "]" becomes markup many times its size) and split at a column bar; 64 kB of line feeds; and
// 1,024 lines of one heading each, the most lines and markup the window reads. A line was turned
// into its column text one character at a time, each character copying the text built so far, and
// every line and every piece of markup cost the columns about a thousand times its bytes.
#include "fuzz/support/FuzzSeedFile.h"

#include <string>

using namespace TS50;

namespace {

constexpr size_t kLineBytes = 64 * 1024;

std::string Line(const std::string& piece) {
    std::string line;
    while (line.size() + piece.size() <= kLineBytes)
        line += piece;
    return line;
}

std::string Repeated(const std::string& piece, int times) {
    std::string text;
    for (int i = 0; i < times; ++i)
        text += piece;
    return text;
}

} // namespace

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    const std::string names = Line("Mira Sol ");
    const bool written =
        WriteSeedFile(folder, "one-line-64k.txt", names) &&
        WriteSeedFile(folder, "one-line-headings-64k.txt", Line("[a]")) &&
        WriteSeedFile(folder, "line-feeds-64k.txt", std::string(kLineBytes, '\n')) &&
        WriteSeedFile(folder, "headings-1024-lines.txt", Repeated("[a]\n", 1024)) &&
        WriteSeedFile(folder, "one-line-columns-64k.txt",
                      names.substr(0, kLineBytes / 2) + "|" + names.substr(0, kLineBytes / 2 - 1));
    return written ? 0 : 1;
}
