#include "core/asset/Jpeg2000Codec.h"

#include "core/asset/ImageCodecSupport.h"
#include "core/asset/Jpeg2000SetUp.h"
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

// The most quality layers and wavelet decomposition levels a codestream may ask for. Real pictures
// have a few layers (most just one) and five levels (the encoders' default; eleven take a picture
// of the largest size down to one pixel); what more of either would set up is charged as well.
constexpr long long kMaxQualityLayers = 32;
constexpr long long kMaxDecompositionLevels = 12;

// The engine file the headers are read from.
class FileBytes : public Jpeg2000Bytes {
public:
    explicit FileBytes(TFile* file) : m_file(file) {}
    long long Length() const override { return m_file->GetLength(); }
    bool Read(long long offset, unsigned char* bytes, uint32_t count) const override {
        if (offset < 0 || offset + count > Length()) return false;
        FileSeek(m_file, static_cast<int32_t>(offset), kSeekStart);
        return FileRead(m_file, bytes, count) == count;
    }

private:
    TFile* m_file;
};

// Reads the codestream's headers before the decoder does and refuses, with a log line of its own,
// a picture past the largest size, more tiles or quality layers or decomposition levels than any
// picture needs, or a set-up past the decoder's budget of work. True when none of these holds, or
// when the codestream does not begin with a usable SIZ segment (the decoder then refuses the file
// itself).
bool HeaderAcceptable(TFile* file, int format, const str& path) {
    const long long start = format == OPJ_CODEC_JP2 ? CodestreamOffset(file) : 0;
    Jpeg2000SetUp setUp;
    const bool counted = start >= 0 && CountJpeg2000SetUp(FileBytes(file), start, kJpeg2000WorkBudget, setUp);
    FileSeek(file, 0, kSeekStart);
    if (!counted) return true;
    const char* name = path.CStr();
    if (CheckedImageBytes(setUp.width, setUp.height, path) == 0) return false;
    if (setUp.tileComponents > kJpeg2000MaxTileComponents) {
        TraceLog(str::Printf("JPEG-2000 file %s refused: %lld tiles of %lldx%lld with %lld components", name,
                             setUp.tiles, setUp.tileWidth, setUp.tileHeight, setUp.components));
        return false;
    }
    if (setUp.layers > kMaxQualityLayers) {
        TraceLog(str::Printf("JPEG-2000 file %s refused: %lld quality layers", name, setUp.layers));
        return false;
    }
    if (setUp.levels > kMaxDecompositionLevels) {
        TraceLog(str::Printf("JPEG-2000 file %s refused: %lld decomposition levels", name, setUp.levels));
        return false;
    }
    if (setUp.Work() > kJpeg2000WorkBudget) {
        TraceLog(str::Printf(
            "JPEG-2000 file %s refused: setting it up would cost the decoder more than %lld "
            "units of work (at least %lld code blocks, %lld precincts, %lld packets and %lld "
            "samples)",
            name, kJpeg2000WorkBudget, setUp.codeBlocks, setUp.precincts, setUp.packets, setUp.samples));
        return false;
    }
    return true;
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
