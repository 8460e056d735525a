// Small JPEG-2000 files, boxed and bare, colour with alpha and grey, made with the library's encoder;
// and codestreams written by hand (tests/core/asset/Jpeg2000Shapes.h) whose headers ask the decoder
// to set up far more than their size, and sound pictures at the decoder's bounds.
#include "tests/core/asset/Jpeg2000Shapes.h"

#include <cstdio>
#include <openjpeg.h>
#include <string>
#include <vector>

namespace {

using namespace TS50::jpeg2000shapes;

// A square picture of tiles of the given side, with the style in the main header or (tileStyles) in
// every tile's header.
Shape Tiled(unsigned tilesAcross, unsigned tileSide, unsigned components, unsigned layers, unsigned levels,
            bool tileStyles = false) {
    Shape shape;
    shape.width = shape.height = tilesAcross * tileSide;
    shape.tileWidth = shape.tileHeight = tileSide;
    shape.components.assign(components, Component{});
    shape.style.layers = layers;
    shape.style.levels = levels;
    shape.styleInEveryTile = tileStyles;
    return shape;
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
    if (std::FILE* file = std::fopen(path.c_str(), "wb")) {
        std::fwrite(bytes.data(), 1, bytes.size(), file);
        std::fclose(file);
    }
}

void Write(const std::string& path, int width, int height, int components, OPJ_COLOR_SPACE space, bool alpha,
           bool boxed) {
    std::vector<opj_image_cmptparm_t> parameters(static_cast<size_t>(components));
    for (auto& p : parameters) {
        p = {};
        p.dx = p.dy = 1;
        p.w = OPJ_UINT32(width);
        p.h = OPJ_UINT32(height);
        p.prec = 8;
    }
    opj_image_t* image = opj_image_create(OPJ_UINT32(components), parameters.data(), space);
    if (!image) return;
    image->x1 = OPJ_UINT32(width);
    image->y1 = OPJ_UINT32(height);
    for (int c = 0; c < components; ++c) {
        image->comps[c].alpha = (alpha && c == components - 1) ? 1 : 0;
        for (int i = 0; i < width * height; ++i)
            image->comps[c].data[i] = (i * 13 + c * 70) & 0xFF;
    }
    opj_cparameters_t encoder;
    opj_set_default_encoder_parameters(&encoder);
    encoder.tcp_numlayers = 1;
    encoder.tcp_rates[0] = 0;
    encoder.cp_disto_alloc = 1;
    encoder.numresolution = 2;
    opj_codec_t* codec = opj_create_compress(boxed ? OPJ_CODEC_JP2 : OPJ_CODEC_J2K);
    opj_stream_t* stream = opj_stream_create_default_file_stream(path.c_str(), OPJ_FALSE);
    if (stream && opj_setup_encoder(codec, &encoder, image) && opj_start_compress(codec, image, stream) &&
        opj_encode(codec, stream))
        opj_end_compress(codec, stream);
    if (stream) opj_stream_destroy(stream);
    opj_destroy_codec(codec);
    opj_image_destroy(image);
}

} // namespace

int main(int argc, char** argv) {
    if (argc < 2) return 1;
    const std::string folder = argv[1];
    Write(folder + "/rgba.jp2", 8, 6, 4, OPJ_CLRSPC_SRGB, true, true);
    Write(folder + "/rgb.j2k", 5, 7, 3, OPJ_CLRSPC_SRGB, false, false);
    Write(folder + "/grey-alpha.jp2", 6, 4, 2, OPJ_CLRSPC_GRAY, true, true);
    // Past the bounds of quality layers, decomposition levels and tiles, and at them: a picture of
    // the largest size with four components.
    WriteBytes(folder + "/layers-65535-levels-27-1024-tiles.j2k", Codestream(Tiled(32, 32, 1, 65535, 27)));
    WriteBytes(folder + "/layers-65535-levels-27-4096-tiles.j2k", Codestream(Tiled(64, 32, 1, 65535, 27)));
    WriteBytes(folder + "/tile-layers-65535-levels-27-1024-tiles.j2k",
               Codestream(Tiled(32, 32, 1, 65535, 27, true)));
    WriteBytes(folder + "/rgba-2048-layers-32-levels-12-256-tiles.j2k",
               Codestream(Tiled(16, 128, 4, 32, 12)));
    // Headers within those bounds that set up millions of code blocks and precincts, or of samples.
    WriteBytes(folder + "/precincts-2x2-2048.j2k", Codestream(TinyPrecincts(1)));
    WriteBytes(folder + "/precincts-2x2-2048-two-components.j2k", Codestream(TinyPrecincts(2)));
    WriteBytes(folder + "/code-blocks-4x4-rgba-2048-layers-32.j2k", Codestream(TinyCodeBlocks()));
    Shape components = {};
    components.components.assign(64, Component{});
    WriteBytes(folder + "/components-64-2048.j2k", Codestream(components));
    // Sound pictures of the largest size in tiles of 64 x 64: three components in one layer, and
    // four in 32, the costliest set-up the budget is made for.
    WriteBytes(folder + "/rgb-2048-tiles-64.j2k", Codestream(SoundTiles(3, 1)));
    WriteBytes(folder + "/rgba-2048-tiles-64-layers-32.j2k", Codestream(SoundTiles(4, 32)));
    // Just within the budget: the most samples (eleven components of the largest size) and the most
    // precincts (of 2 x 2, in a picture of 512 x 512) it lets through.
    Shape samples = {};
    samples.components.assign(11, Component{});
    WriteBytes(folder + "/components-11-2048.j2k", Codestream(samples));
    Shape precincts = {};
    precincts.width = precincts.height = 512;
    precincts.style.precincts = Precincts(5, 1);
    WriteBytes(folder + "/precincts-2x2-512.j2k", Codestream(precincts));
    // A palette that makes 128 components of the largest size out of one, and a sound one of three
    // columns; packet headers that give every code block of four components 88 coding passes.
    Shape grey = {};
    grey.dataBytes = 0;
    WriteBytes(folder + "/palette-128-columns-2048.jp2", WithPalette(Codestream(grey), 2048, 2048, 128, 1));
    Shape small = {};
    small.width = small.height = 16;
    WriteBytes(folder + "/palette-3-columns-16.jp2", WithPalette(Codestream(small), 16, 16, 3));
    WriteBytes(folder + "/coding-passes-88-rgba-2048.j2k", CodingPasses(4));
    return 0;
}
