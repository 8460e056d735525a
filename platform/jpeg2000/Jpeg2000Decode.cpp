/*
 * Turns a JPEG-2000 file in memory into 8-bit blue, green, red, alpha pixels through OpenJPEG.
 * DecodeJpeg2000 picks the codec from the file's first bytes, feeds the library through callbacks
 * over a MemoryStream, and reads the header before it decides whether to decode. ConvertImage then
 * fills the picture one byte position at a time: FillByte walks a component's samples, or writes a
 * fallback where the component is missing. The stream, codec and image are released in one place
 * after the attempt, whatever its result.
 */
#include "platform/jpeg2000/Jpeg2000Decode.h"

#include <algorithm>
#include <cstring>

#include <openjpeg.h>

namespace TS50 {

namespace {

constexpr unsigned char kCodestreamMagic[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr unsigned char kBoxMagic[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                       0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// -1 for an unknown format.
int DetectFormat(const std::vector<unsigned char>& file) {
    if (file.size() >= sizeof(kBoxMagic) && std::memcmp(file.data(), kBoxMagic, sizeof(kBoxMagic)) == 0)
        return OPJ_CODEC_JP2;
    if (file.size() >= sizeof(kCodestreamMagic) &&
        std::memcmp(file.data(), kCodestreamMagic, sizeof(kCodestreamMagic)) == 0)
        return OPJ_CODEC_J2K;
    // OPJ_CODEC_J2K is 0, a valid answer, so failure has to be negative.
    return -1;
}

// The decoder's stream over the bytes in memory.
struct MemoryStream {
    const std::vector<unsigned char>& bytes;
    // Stays within 0 to bytes.size(): a read takes no more than is left, and skip and seek refuse
    // a target outside, so the subtraction in StreamRead cannot wrap.
    size_t at = 0;
};

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* data) {
    auto* stream = static_cast<MemoryStream*>(data);
    const size_t left = stream->bytes.size() - stream->at;
    // OpenJPEG takes -1, not 0, as the end of the data.
    if (left == 0) return static_cast<OPJ_SIZE_T>(-1);
    const size_t taken = std::min<size_t>(left, count);
    std::memcpy(buffer, stream->bytes.data() + stream->at, taken);
    stream->at += taken;
    return taken;
}

// A negative count moves back. A target outside the bytes leaves the position as it was; the very
// end is allowed.
OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* data) {
    auto* stream = static_cast<MemoryStream*>(data);
    const long long to = static_cast<long long>(stream->at) + count;
    if (to < 0 || to > static_cast<long long>(stream->bytes.size())) return -1;
    stream->at = static_cast<size_t>(to);
    return count;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* data) {
    auto* stream = static_cast<MemoryStream*>(data);
    if (offset < 0 || offset > static_cast<OPJ_OFF_T>(stream->bytes.size())) return OPJ_FALSE;
    stream->at = static_cast<size_t>(offset);
    return OPJ_TRUE;
}

void IgnoreMessage(const char*, void*) {}

// One component turned into 8-bit samples; absent when the image has no such component or its
// samples cannot be read.
struct ComponentReader {
    const opj_image_comp_t* comp = nullptr;

    // A zero width or height is ruled out because FillByte subtracts 1 from both, which would
    // wrap.
    bool Usable() const { return comp != nullptr && comp->data != nullptr && comp->w > 0 && comp->h > 0; }
};

// Byte `byte` of every pixel from the component's samples, or the fallback without one. Row by row,
// with what the samples have in common worked out once: a picture of the largest size has 4 million
// pixels.
void FillByte(unsigned char* pixels, OPJ_UINT32 width, OPJ_UINT32 height, int byte,
              const ComponentReader& reader, unsigned char fallback) {
    const size_t count = static_cast<size_t>(width) * height;
    if (!reader.Usable()) {
        for (size_t i = 0; i < count; ++i)
            pixels[i * 4 + byte] = fallback;
        return;
    }
    const opj_image_comp_t& comp = *reader.comp;
    const OPJ_UINT32 dx = std::max<OPJ_UINT32>(comp.dx, 1);
    const OPJ_UINT32 dy = std::max<OPJ_UINT32>(comp.dy, 1);
    const OPJ_UINT32 precision = std::clamp<OPJ_UINT32>(comp.prec, 1, 31);
    // Signed samples are moved up to start at zero: with 8 bits the offset is 128, so -128 becomes
    // 0 and 127 becomes 255.
    const long long offset = comp.sgnd ? 1LL << (precision - 1) : 0;
    const long long largest = (1LL << precision) - 1;
    for (OPJ_UINT32 y = 0; y < height; ++y) {
        // Components may be subsampled; the image grid position maps onto the component's grid.
        const OPJ_INT32* row = comp.data + static_cast<size_t>(std::min(y / dy, comp.h - 1)) * comp.w;
        unsigned char* out = pixels + static_cast<size_t>(y) * width * 4 + byte;
        for (OPJ_UINT32 x = 0; x < width; ++x) {
            // Past the component's last column its last sample repeats. With dx 2, pixels 4 and 5
            // both read column 2; a dx of 1 skips the division.
            const OPJ_UINT32 cx = std::min(dx == 1 ? x : x / dx, comp.w - 1);
            const long long value = std::clamp<long long>(row[cx] + offset, 0, largest);
            // Scales by shifting alone: a 12-bit 4095 becomes 4095 >> 4 = 255, and a 4-bit 15
            // becomes 15 << 4 = 240.
            out[static_cast<size_t>(x) * 4] = static_cast<unsigned char>(
                precision <= 8 ? value << (8 - precision) : value >> (precision - 8));
        }
    }
}

ComponentReader Component(const opj_image_t* image, OPJ_UINT32 index) {
    ComponentReader reader;
    if (index < image->numcomps) reader.comp = &image->comps[index];
    return reader;
}

// The component that carries opacity: the one marked as such, else a fourth colour component.
ComponentReader AlphaComponent(const opj_image_t* image, OPJ_UINT32 colourCount) {
    for (OPJ_UINT32 i = 0; i < image->numcomps; ++i)
        if (image->comps[i].alpha != 0) return Component(image, i);
    // colourCount is the index just past the colours: 3 for colour, 1 for grey. An image without
    // that component gets an unusable reader.
    return Component(image, colourCount);
}

bool IsGrey(const opj_image_t* image) {
    // Fewer than three components cannot make a full colour, so they count as grey whatever colour
    // space the image names.
    return image->color_space == OPJ_CLRSPC_GRAY || image->numcomps < 3;
}

void ConvertImage(const opj_image_t* image, unsigned char* pixels, OPJ_UINT32 width, OPJ_UINT32 height,
                  bool& alpha) {
    if (!IsGrey(image)) {
        FillByte(pixels, width, height, 0, Component(image, 2), 0);
        FillByte(pixels, width, height, 1, Component(image, 1), 0);
        FillByte(pixels, width, height, 2, Component(image, 0), 0);
        ComponentReader alphaReader = AlphaComponent(image, 3);
        FillByte(pixels, width, height, 3, alphaReader, 255);
        alpha = alphaReader.Usable();
        return;
    }
    ComponentReader grey = Component(image, 0);
    if (!grey.Usable()) {
        std::memset(pixels, 0, static_cast<size_t>(width) * height * 4);
    } else {
        for (int byte = 0; byte < 3; ++byte)
            FillByte(pixels, width, height, byte, grey, 0);
        // An empty reader makes every pixel opaque; a usable opacity component overwrites this
        // below.
        FillByte(pixels, width, height, 3, ComponentReader{}, 255);
    }
    ComponentReader alphaReader = AlphaComponent(image, 1);
    // A lone component marked as opacity is found as both grey and alpha; it then serves as grey
    // only and the picture stays opaque. Without alpha the flag keeps the false it came with.
    if (alphaReader.Usable() && alphaReader.comp != grey.comp) {
        FillByte(pixels, width, height, 3, alphaReader, 255);
        alpha = true;
    }
}

} // namespace

Jpeg2000DecodeResult DecodeJpeg2000(const std::vector<unsigned char>& file, long long largestPixels,
                                    Jpeg2000Picture& picture) {
    // Every failure leaves an empty picture, since it is filled only after a complete decode.
    picture = {};
    const int format = DetectFormat(file);
    if (format < 0) return Jpeg2000DecodeResult::kUnknownFormat;
    MemoryStream memory{file};
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (stream == nullptr) return Jpeg2000DecodeResult::kRefused;
    // The stream borrows memory, which lives on this stack, so no release function is given.
    opj_stream_set_user_data(stream, &memory, nullptr);
    opj_stream_set_user_data_length(stream, file.size());
    opj_stream_set_read_function(stream, StreamRead);
    opj_stream_set_skip_function(stream, StreamSkip);
    opj_stream_set_seek_function(stream, StreamSeek);
    opj_codec_t* codec = opj_create_decompress(static_cast<OPJ_CODEC_FORMAT>(format));
    opj_set_error_handler(codec, IgnoreMessage, nullptr);
    opj_set_warning_handler(codec, IgnoreMessage, nullptr);
    opj_set_info_handler(codec, IgnoreMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);

    opj_image_t* image = nullptr;
    Jpeg2000DecodeResult result = Jpeg2000DecodeResult::kRefused;
    if (opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image != nullptr) {
        // The size is checked before decoding so that a forged header allocates nothing.
        const long long w = image->x1 > image->x0 ? image->x1 - image->x0 : 0;
        const long long h = image->y1 > image->y0 ? image->y1 - image->y0 : 0;
        // Each side is compared alone first, which keeps w * h from overflowing: with a limit of
        // 4194304 the product is at most 2 to the 44th.
        if (w <= 0 || h <= 0 || w > largestPixels || h > largestPixels || w * h > largestPixels ||
            image->numcomps == 0) {
            result = Jpeg2000DecodeResult::kUnusableSize;
        } else if (opj_decode(codec, stream, image) && opj_end_decompress(codec, stream)) {
            picture.width = static_cast<uint32_t>(w);
            picture.height = static_cast<uint32_t>(h);
            picture.pixels.resize(static_cast<size_t>(w * h * 4));
            ConvertImage(image, picture.pixels.data(), picture.width, picture.height, picture.alpha);
            result = Jpeg2000DecodeResult::kDecoded;
        }
    }
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return result;
}

} // namespace TS50
