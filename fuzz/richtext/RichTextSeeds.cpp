// Seeds for the rich-text harness: 64 kB of nothing but line breaks and of nothing but empty tags,
// the costliest text for its size (every line and every run is an object of its own).
#include "fuzz/support/FuzzSeedFile.h"

#include <string>

using namespace TS50;

int main(int argc, char** argv) {
    if (argc != 2) return 2;
    const std::string folder = argv[1];
    // The first two bytes choose the flags, the face, the box width and the text size.
    const std::string head("\x00\x10", 2);
    std::string tags;
    while (tags.size() < 64 * 1024 - 4)
        tags += "<>";
    const bool written = WriteSeedFile(folder, "line-breaks-64k", head + std::string(64 * 1024 - 2, '\n')) &&
                         WriteSeedFile(folder, "empty-tags-64k", head + tags);
    return written ? 0 : 1;
}
