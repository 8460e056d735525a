#include "core/asset/Jpeg2000Codec.h"

#include "core/asset/ImageCodecSupport.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/files/TFile.h"

#include <algorithm>
#include <cstring>
#include <new>

#include <openjpeg.h>

namespace TS50 {

namespace {

constexpr unsigned char kCodestreamMagic[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr unsigned char kBoxMagic[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                       0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

// -1 for an unknown format.
int DetectFormat(TFile* file) {
    unsigned char head[sizeof(kBoxMagic)] = {};
    uint32_t count = FileRead(file, head, sizeof(head));
    FileSeek(file, 0, kSeekStart);
    if (count >= sizeof(kBoxMagic) && std::memcmp(head, kBoxMagic, sizeof(kBoxMagic)) == 0)
        return OPJ_CODEC_JP2;
    if (count >= sizeof(kCodestreamMagic) &&
        std::memcmp(head, kCodestreamMagic, sizeof(kCodestreamMagic)) == 0)
        return OPJ_CODEC_J2K;
    return -1;
}

// The most tiles times components a codestream may cut its picture into. The decoder's header read
// sets up every tile's coding parameters and index for each component (a few kB each) before
// anything else is read, and the decode about 10 kB more for each, so a small header naming tiny
// tiles would cost far more than its bytes; a picture of the largest size cut into tiles of
// 128 x 128 with four components stays within it.
constexpr long long kMaxTileComponents = 1024;

uint32_t BigEndian32(const unsigned char* bytes) {
    return (uint32_t(bytes[0]) << 24) | (uint32_t(bytes[1]) << 16) | (uint32_t(bytes[2]) << 8) | bytes[3];
}

// The offset of the codestream inside a ".jp2" file (the contiguous codestream box), -1 when the
// boxes cannot be followed to it.
long long CodestreamOffset(TFile* file) {
    const long long length = file->GetLength();
    long long offset = 0;
    while (offset + 8 <= length) {
        unsigned char head[16] = {};
        FileSeek(file, static_cast<int32_t>(offset), kSeekStart);
        if (FileRead(file, head, 8) != 8) return -1;
        long long boxLength = BigEndian32(head);
        long long headLength = 8;
        if (boxLength == 1) {
            if (FileRead(file, head + 8, 8) != 8) return -1;
            boxLength = (static_cast<long long>(BigEndian32(head + 8)) << 32) | BigEndian32(head + 12);
            headLength = 16;
        }
        if (std::memcmp(head + 4, "jp2c", 4) == 0) return offset + headLength;
        if (boxLength == 0 || boxLength < headLength || boxLength > length - offset) return -1;
        offset += boxLength;
    }
    return -1;
}

// The most quality layers and wavelet decomposition levels a codestream may ask for. The decoder
// sets up each tile's packets for every layer of every resolution level before it reads their
// data: 1,024 tiles of 65,535 layers and 27 levels, a byte of data a tile, take half a minute to
// decode. Real pictures have a few layers (most just one) and five levels (the encoders' default;
// eleven take a picture of the largest size down to one pixel).
constexpr long long kMaxQualityLayers = 32;
constexpr long long kMaxDecompositionLevels = 12;

constexpr unsigned kMarkerCod = 0xFF52;
constexpr unsigned kMarkerCoc = 0xFF53;
constexpr unsigned kMarkerSot = 0xFF90;
constexpr unsigned kMarkerSod = 0xFF93;
constexpr unsigned kMarkerEoc = 0xFFD9;

bool ReadAt(TFile* file, long long offset, unsigned char* bytes, uint32_t count) {
    FileSeek(file, static_cast<int32_t>(offset), kSeekStart);
    return FileRead(file, bytes, count) == count;
}

// Checks the coding styles (COD and COC segments) of the main header and of every tile-part
// header, skipping each tile part's data by its length. False, with a log line, for one past the
// bounds; true when none is, or when the segments cannot be followed (the decoder then refuses the
// file itself).
bool CodingStylesAcceptable(TFile* file, long long start, long long components, const str& path) {
    const long long length = file->GetLength();
    long long offset = start + 2; // after SOC
    long long tilePart = -1;      // where the current tile part's SOT begins
    long long tilePartLength = 0;
    while (offset + 4 <= length) {
        unsigned char head[4] = {};
        if (!ReadAt(file, offset, head, sizeof(head))) return true;
        const unsigned marker = (head[0] << 8) | head[1];
        if (marker == kMarkerEoc) return true;
        if (marker == kMarkerSod) {
            // The tile part's data: on to the next tile part (none after a last one of length 0).
            if (tilePart < 0 || tilePart + tilePartLength <= offset) return true;
            offset = tilePart + tilePartLength;
            tilePart = -1;
            continue;
        }
        const long long segment = (head[2] << 8) | head[3];
        if ((marker >> 8) != 0xFF || segment < 2) return true;
        unsigned char body[8] = {};
        const uint32_t wanted = static_cast<uint32_t>(std::min<long long>(segment - 2, sizeof(body)));
        if (!ReadAt(file, offset + 4, body, wanted)) return true;
        long long layers = 0, levels = 0;
        if (marker == kMarkerSot && wanted >= 6) {
            tilePart = offset;
            tilePartLength = BigEndian32(body + 2);
        } else if (marker == kMarkerCod && wanted >= 6) {
            // Scod, progression order, layers, colour transform, levels.
            layers = (body[2] << 8) | body[3];
            levels = body[5];
        } else if (marker == kMarkerCoc) {
            // Ccoc (two bytes past 256 components), Scoc, levels.
            const uint32_t at = components < 257 ? 2 : 3;
            if (wanted > at) levels = body[at];
        }
        if (layers > kMaxQualityLayers) {
            TraceLog(str::Printf("JPEG-2000 file %s refused: %lld quality layers", path.CStr(), layers));
            return false;
        }
        if (levels > kMaxDecompositionLevels) {
            TraceLog(
                str::Printf("JPEG-2000 file %s refused: %lld decomposition levels", path.CStr(), levels));
            return false;
        }
        offset += 2 + segment;
    }
    return true;
}

// Checks the picture and tile sizes that the codestream's first marker segment (SIZ) gives, and
// the coding styles of its headers, before the decoder reads the header. False, with a log line, for
// a header to refuse; true when it is within the bounds or cannot be found (the decoder then
// refuses it itself).
bool HeaderAcceptable(TFile* file, int format, const str& path) {
    long long start = format == OPJ_CODEC_JP2 ? CodestreamOffset(file) : 0;
    bool acceptable = true;
    // SOC, SIZ, Lsiz, Rsiz, then Xsiz, Ysiz, XOsiz, YOsiz, XTsiz, YTsiz, XTOsiz, YTOsiz and Csiz.
    unsigned char siz[4 + 4 + 32 + 2] = {};
    if (start >= 0 && ReadAt(file, start, siz, sizeof(siz)) &&
        std::memcmp(siz, kCodestreamMagic, sizeof(kCodestreamMagic)) == 0) {
        const long long x = BigEndian32(siz + 8), y = BigEndian32(siz + 12);
        const long long x0 = BigEndian32(siz + 16), y0 = BigEndian32(siz + 20);
        const long long tileWidth = BigEndian32(siz + 24), tileHeight = BigEndian32(siz + 28);
        const long long tileX0 = BigEndian32(siz + 32), tileY0 = BigEndian32(siz + 36);
        const long long components = (siz[40] << 8) | siz[41];
        if (CheckedImageBytes(x - x0, y - y0, path) == 0) {
            acceptable = false;
        } else if (tileWidth > 0 && tileHeight > 0 && tileX0 <= x0 && tileY0 <= y0) {
            // Each side's count is checked first, so that the product cannot overflow.
            const long long across = (x - tileX0 + tileWidth - 1) / tileWidth;
            const long long down = (y - tileY0 + tileHeight - 1) / tileHeight;
            const long long tiles = across * down;
            if (across > kMaxTileComponents || down > kMaxTileComponents ||
                tiles * std::max(components, 1LL) > kMaxTileComponents) {
                TraceLog(
                    str::Printf("JPEG-2000 file %s refused: %lld tiles of %lldx%lld with %lld components",
                                path.CStr(), tiles, tileWidth, tileHeight, components));
                acceptable = false;
            }
        }
        acceptable = acceptable && CodingStylesAcceptable(file, start, components, path);
    }
    FileSeek(file, 0, kSeekStart);
    return acceptable;
}

OPJ_SIZE_T StreamRead(void* buffer, OPJ_SIZE_T count, void* data) {
    uint32_t read = FileRead(static_cast<TFile*>(data), buffer, static_cast<uint32_t>(count));
    return read == 0 ? static_cast<OPJ_SIZE_T>(-1) : read;
}

OPJ_SIZE_T StreamWrite(void* buffer, OPJ_SIZE_T count, void* data) {
    return FileWrite(static_cast<TFile*>(data), buffer, static_cast<uint32_t>(count));
}

OPJ_OFF_T StreamSkip(OPJ_OFF_T count, void* data) {
    auto* file = static_cast<TFile*>(data);
    int32_t before = FileTell(file);
    FileSeek(file, static_cast<int32_t>(count), kSeekCurrent);
    return FileTell(file) - before == count ? count : -1;
}

OPJ_BOOL StreamSeek(OPJ_OFF_T offset, void* data) {
    auto* file = static_cast<TFile*>(data);
    FileSeek(file, static_cast<int32_t>(offset), kSeekStart);
    return FileTell(file) == offset ? OPJ_TRUE : OPJ_FALSE;
}

void StreamClose(void* data) {
    FileClose(static_cast<TFile*>(data));
}

void LogDecoderError(const char* message, void*) {
    str text(message ? message : "");
    while (!text.IsEmpty() && (text.CharAt(-1) == '\n' || text.CharAt(-1) == '\r'))
        text.Erase(-1, 1);
    TraceLog(str::Printf("JPEG-2000: %s", text.CStr()));
}

void IgnoreMessage(const char*, void*) {}

// One component turned into 8-bit samples; absent when the image has no such component or its
// samples cannot be read.
struct ComponentReader {
    const opj_image_comp_t* comp = nullptr;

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
    const long long offset = comp.sgnd ? 1LL << (precision - 1) : 0;
    const long long largest = (1LL << precision) - 1;
    for (OPJ_UINT32 y = 0; y < height; ++y) {
        // Components may be subsampled; the image grid position maps onto the component's grid.
        const OPJ_INT32* row = comp.data + static_cast<size_t>(std::min(y / dy, comp.h - 1)) * comp.w;
        unsigned char* out = pixels + static_cast<size_t>(y) * width * 4 + byte;
        for (OPJ_UINT32 x = 0; x < width; ++x) {
            const OPJ_UINT32 cx = std::min(dx == 1 ? x : x / dx, comp.w - 1);
            const long long value = std::clamp<long long>(row[cx] + offset, 0, largest);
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
    return Component(image, colourCount);
}

bool IsGrey(const opj_image_t* image) {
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
        FillByte(pixels, width, height, 3, ComponentReader{}, 255);
    }
    ComponentReader alphaReader = AlphaComponent(image, 1);
    if (alphaReader.Usable() && alphaReader.comp != grey.comp) {
        FillByte(pixels, width, height, 3, alphaReader, 255);
        alpha = true;
    }
}

} // namespace

// An OpenJPEG stream over an open engine file; destroying the stream closes the file.
opj_stream_t* OpenJpeg2000Stream(TFile* file) {
    opj_stream_t* stream = opj_stream_create(OPJ_J2K_STREAM_CHUNK_SIZE, OPJ_TRUE);
    if (stream == nullptr) return nullptr;
    opj_stream_set_user_data(stream, file, StreamClose);
    opj_stream_set_user_data_length(stream, file->GetLength());
    opj_stream_set_read_function(stream, StreamRead);
    opj_stream_set_write_function(stream, StreamWrite);
    opj_stream_set_skip_function(stream, StreamSkip);
    opj_stream_set_seek_function(stream, StreamSeek);
    return stream;
}

bool LoadJpeg2000(const str& path, unsigned char*& pixels, int& width, int& height, bool& alpha) {
    pixels = nullptr;
    width = 0;
    height = 0;
    alpha = false;
    TFile* file = FileOpen(path, kFileRead);
    if (file == nullptr) return false;
    int format = DetectFormat(file);
    if (format < 0) {
        TraceLog(str::Printf("Could not read JPEG-2000 file %s: unknown format", path.CStr()));
        FileClose(file);
        return false;
    }
    // Refused with a log line of its own.
    if (!HeaderAcceptable(file, format, path)) {
        FileClose(file);
        return false;
    }
    opj_stream_t* stream = OpenJpeg2000Stream(file);
    if (stream == nullptr) {
        FileClose(file);
        return false;
    }
    opj_codec_t* codec = opj_create_decompress(static_cast<OPJ_CODEC_FORMAT>(format));
    opj_set_error_handler(codec, LogDecoderError, nullptr);
    opj_set_warning_handler(codec, IgnoreMessage, nullptr);
    opj_set_info_handler(codec, IgnoreMessage, nullptr);
    opj_dparameters_t parameters;
    opj_set_default_decoder_parameters(&parameters);

    opj_image_t* image = nullptr;
    unsigned char* buffer = nullptr;
    bool ok =
        opj_setup_decoder(codec, &parameters) && opj_read_header(stream, codec, &image) && image != nullptr;
    OPJ_UINT32 w = 0;
    OPJ_UINT32 h = 0;
    size_t bytes = 0;
    if (ok) {
        // The size is checked before decoding so that a forged header allocates nothing.
        w = image->x1 > image->x0 ? image->x1 - image->x0 : 0;
        h = image->y1 > image->y0 ? image->y1 - image->y0 : 0;
        bytes = CheckedImageBytes(w, h, path);
        ok = bytes != 0 && image->numcomps > 0;
    }
    ok = ok && opj_decode(codec, stream, image) && opj_end_decompress(codec, stream);
    if (ok) {
        buffer = new (std::nothrow) unsigned char[bytes];
        ok = buffer != nullptr;
    }
    if (ok) {
        ConvertImage(image, buffer, w, h, alpha);
        pixels = buffer;
        width = static_cast<int>(w);
        height = static_cast<int>(h);
    } else {
        TraceLog(str::Printf("Could not read JPEG-2000 file %s", path.CStr()));
    }
    opj_image_destroy(image);
    opj_destroy_codec(codec);
    opj_stream_destroy(stream);
    return ok;
}

void FreeJpeg2000Pixels(unsigned char* pixels) {
    delete[] pixels;
}

} // namespace TS50
