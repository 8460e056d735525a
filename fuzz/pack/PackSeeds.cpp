// Seeds for the pack harness: packs of a few members, one empty, one whose member reaches past
// its end.
#include "tests/core/files/FixtureTree.h"

#include <cstdio>
#include <string>

using TS50::testing::BuildPack;

namespace {

void Write(const std::string& path, const std::string& bytes) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    Write(folder + "/members.hvp", BuildPack({{"images/ui/button.png", "packed button"},
                                              {"Sounds/Click.OGG", "click\r\nline two\rthree"},
                                              {"empty.txt", ""}}));
    Write(folder + "/no-members.hvp", BuildPack({}));
    std::string past = BuildPack({{"a.txt", "abc"}});
    past.resize(past.size() - 1);
    Write(folder + "/member-past-end.hvp", past);
    return 0;
}
