// Small JPEG-2000 files, boxed and bare, colour with alpha and grey, made with the library's encoder.
#include <openjpeg.h>
#include <string>
#include <vector>

namespace {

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
    return 0;
}
