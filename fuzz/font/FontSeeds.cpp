// Seeds for the font harness: the built-in face, small fonts of boxes and curves, one glyph whose
// path runs off its end, and two hostile shapes of 64 kB: many glyphs starting at every byte of one
// long path, and one glyph of thousands of pieces that each span every row.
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

// Glyph i's path starts i bytes into one long path of layer commands: each check walks to its end.
std::vector<uint8_t> SharedLongPath() {
    constexpr size_t kGlyphs = 1800;
    std::vector<uint8_t> out(12 + 18 * kGlyphs, 0);
    out[0] = 'M', out[1] = 'V', out[2] = 'C', out[3] = '4';
    out[4] = static_cast<uint8_t>(kGlyphs & 0xff);
    out[5] = static_cast<uint8_t>(kGlyphs >> 8);
    const size_t path = out.size();
    for (size_t i = 0; i < kGlyphs; ++i) {
        Put32(out, 12 + 18 * i, static_cast<uint32_t>(i + 1));
        Put32(out, 12 + 18 * i + 14, static_cast<uint32_t>(path + i));
    }
    out.resize(65535, 1);
    out.back() = 8;
    return out;
}

// A filled glyph whose pieces zigzag from the top of the coordinate range to its bottom. It is the
// second glyph, which the harness draws at the size and angle the file's second byte chooses (the
// first one's cancel its height out).
std::vector<uint8_t> TallPieces() {
    TPath path;
    path.Move(0, -255).StyleA(1);
    for (int i = 0; i < 13000; ++i)
        path.Line(static_cast<float>(i % 200), i % 2 ? -255.0f : 255.0f);
    return BuildFont(
        {{' ', 0, 1, 0, 0, 1, TPath().End().bytes}, {'a', 0, 200, -255, 255, 200, path.End().bytes}});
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
    Write(folder + "/glyphs-along-one-path-64k.mvec", SharedLongPath());
    Write(folder + "/pieces-over-every-row-64k.mvec", TallPieces());
    return 0;
}
