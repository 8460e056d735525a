// Small JPEG-2000 files, boxed and bare, colour with alpha and grey, made with the library's encoder;
// and codestreams written by hand of many tiles whose coding styles ask for many quality layers and
// decomposition levels.
#include <algorithm>
#include <cstdio>
#include <openjpeg.h>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<unsigned char>;

void Put16(Bytes& out, unsigned value) {
    out.push_back(static_cast<unsigned char>(value >> 8));
    out.push_back(static_cast<unsigned char>(value));
}

void Put32(Bytes& out, unsigned value) {
    Put16(out, value >> 16);
    Put16(out, value & 0xFFFF);
}

// A coding style segment (COD): layer-resolution-component-position order, code blocks of 64 x 64,
// the reversible wavelet.
void PutCodingStyle(Bytes& out, unsigned layers, unsigned levels) {
    Put16(out, 0xFF52);
    Put16(out, 12);
    out.insert(out.end(), {0, 0});
    Put16(out, layers);
    out.insert(out.end(), {0, static_cast<unsigned char>(levels), 4, 4, 0, 1});
}

// A bare codestream of a square picture of the given components (8 bits each), cut into tiles
// with one byte of data for each tile's component. The coding style is in the main header, or
// (tileStyles) in every tile's header over a main one of one layer and five levels.
struct TiledShape {
    unsigned tilesAcross = 32;
    unsigned tileSide = 32;
    unsigned components = 1;
    unsigned layers = 1;
    unsigned levels = 5;
    bool tileStyles = false;
};

Bytes TiledCodestream(const TiledShape& shape) {
    const unsigned side = shape.tilesAcross * shape.tileSide;
    Bytes out;
    Put16(out, 0xFF4F); // SOC
    Put16(out, 0xFF51); // SIZ
    Put16(out, 38 + 3 * shape.components);
    Put16(out, 0);
    for (unsigned value : {side, side, 0u, 0u, shape.tileSide, shape.tileSide, 0u, 0u})
        Put32(out, value);
    Put16(out, shape.components);
    for (unsigned c = 0; c < shape.components; ++c)
        out.insert(out.end(), {7, 1, 1});
    PutCodingStyle(out, shape.tileStyles ? 1 : shape.layers, shape.tileStyles ? 5 : shape.levels);
    // Quantization (QCD): none, one exponent for each sub-band of the most levels used.
    const unsigned bands = 1 + 3 * std::max(shape.levels, 5u);
    Put16(out, 0xFF5C);
    Put16(out, 3 + bands);
    out.push_back(0x40);
    out.insert(out.end(), bands, 0x40);
    const unsigned tilePart = 12 + (shape.tileStyles ? 14 : 0) + 2 + shape.components;
    for (unsigned tile = 0; tile < shape.tilesAcross * shape.tilesAcross; ++tile) {
        Put16(out, 0xFF90); // SOT
        Put16(out, 10);
        Put16(out, tile);
        Put32(out, tilePart);
        out.insert(out.end(), {0, 1});
        if (shape.tileStyles) PutCodingStyle(out, shape.layers, shape.levels);
        Put16(out, 0xFF93); // SOD
        out.insert(out.end(), shape.components, 0);
    }
    Put16(out, 0xFFD9); // EOC
    return out;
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
    WriteBytes(folder + "/layers-65535-levels-27-1024-tiles.j2k", TiledCodestream({32, 32, 1, 65535, 27}));
    WriteBytes(folder + "/layers-65535-levels-27-4096-tiles.j2k", TiledCodestream({64, 32, 1, 65535, 27}));
    WriteBytes(folder + "/tile-layers-65535-levels-27-1024-tiles.j2k",
               TiledCodestream({32, 32, 1, 65535, 27, true}));
    WriteBytes(folder + "/rgba-2048-layers-32-levels-12-256-tiles.j2k",
               TiledCodestream({16, 128, 4, 32, 12}));
    return 0;
}
