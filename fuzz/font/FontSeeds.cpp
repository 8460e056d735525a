// Seeds for the font harness: the built-in face, small fonts of boxes and curves, and one glyph
// whose path runs off its end.
#include "core/window/BuiltinFont.h"
#include "tests/core/window/MvecBuilder.h"

#include <cstdio>
#include <string>
#include <vector>

using namespace testfont;

namespace {

void Write(const std::string& path, const std::vector<uint8_t>& bytes) {
    if (std::FILE* out = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), out);
        std::fclose(out);
    }
}

TGlyphSpec Box(uint32_t code, float width) {
    return {
        code,
        0,
        width,
        -10,
        0,
        width,
        TPath().Move(0, -10).StyleA(1).Line(width, -10).Line(width, 0).Line(0, 0).Line(0, -10).End().bytes};
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    const uint8_t* builtin = TS50::GetBuiltinFontImage();
    Write(folder + "/builtin.mvec", std::vector<uint8_t>(builtin, builtin + TS50::GetBuiltinFontSize()));
    Write(folder + "/boxes.mvec", BuildFont({Box(' ', 5), Box('a', 10), Box('W', 14), Box(0xE9, 10)}));
    std::vector<uint8_t> open = BuildFont({Box('x', 10)});
    open.resize(open.size() - 1); // the path's end command is missing
    Write(folder + "/path-without-end.mvec", open);
    Write(folder + "/no-glyphs.mvec", BuildFont({}));
    return 0;
}
