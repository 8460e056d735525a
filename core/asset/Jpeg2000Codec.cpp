#include "core/asset/Jpeg2000Codec.h"

#include "core/asset/ImageCodecSupport.h"
#include "core/asset/Jpeg2000DecoderReply.h"
#include "core/asset/Jpeg2000SetUp.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/files/TFile.h"
#include "core/system/TCappedProcess.h"

#include <cstring>
#include <new>
#include <vector>

namespace TS50 {

namespace {

namespace reply = jpeg2000decoder;

constexpr unsigned char kCodestreamMagic[] = {0xFF, 0x4F, 0xFF, 0x51};
constexpr unsigned char kBoxMagic[] = {0x00, 0x00, 0x00, 0x0C, 0x6A, 0x50,
                                       0x20, 0x20, 0x0D, 0x0A, 0x87, 0x0A};

enum class Format { kUnknown, kBoxes, kCodestream };

Format DetectFormat(const std::vector<unsigned char>& file) {
    if (file.size() >= sizeof(kBoxMagic) && std::memcmp(file.data(), kBoxMagic, sizeof(kBoxMagic)) == 0)
        return Format::kBoxes;
    if (file.size() >= sizeof(kCodestreamMagic) &&
        std::memcmp(file.data(), kCodestreamMagic, sizeof(kCodestreamMagic)) == 0)
        return Format::kCodestream;
    return Format::kUnknown;
}

// The whole file, when it is no larger than the decoder program takes; false after a log line.
bool ReadWholeFile(const str& path, std::vector<unsigned char>& bytes) {
    TFile* file = FileOpen(path, kFileRead);
    if (file == nullptr) return false;
    const long long length = file->GetLength();
    if (length < 0 || length > reply::kLargestInputBytes) {
        TraceLog(str::Printf("JPEG-2000 file %s refused: %lld bytes", path.CStr(), length));
        FileClose(file);
        return false;
    }
    bytes.resize(static_cast<size_t>(length));
    const bool read = bytes.empty() || FileRead(file, bytes.data(), static_cast<uint32_t>(length)) == length;
    FileClose(file);
    if (!read) TraceLog(str::Printf("Could not read JPEG-2000 file %s", path.CStr()));
    return read;
}

// The most quality layers and wavelet decomposition levels a codestream may ask for. Real pictures
// have a few layers (most just one) and five levels (the encoders' default; eleven take a picture
// of the largest size down to one pixel); what more of either would set up is charged as well.
constexpr long long kMaxQualityLayers = 32;
constexpr long long kMaxDecompositionLevels = 12;

// Reads the boxes and the codestream's headers before the decoder does: a fast first refusal, with
// a log line of its own, of boxes that cannot be followed to the codestream, a codestream whose main
// header cannot be read, a picture past the largest size, more tiles or quality layers or
// decomposition levels than any picture needs, or a set-up (the components a palette makes
// included) past the decoder's budget of work.
bool HeaderAcceptable(const std::vector<unsigned char>& file, Format format, const str& path) {
    const char* name = path.CStr();
    const Jpeg2000MemoryBytes bytes(file);
    Jpeg2000Boxes boxes;
    if (format == Format::kBoxes) {
        if (!ReadJpeg2000Boxes(bytes, boxes)) {
            TraceLog(str::Printf("JPEG-2000 file %s refused: %s", name, boxes.fault));
            return false;
        }
    } else {
        boxes.codestream = 0;
    }
    Jpeg2000SetUp setUp;
    if (!CountJpeg2000SetUp(bytes, boxes.codestream, kJpeg2000WorkBudget, setUp, boxes.paletteComponents)) {
        TraceLog(str::Printf("JPEG-2000 file %s refused: its main header cannot be read", name));
        return false;
    }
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
        TraceLog(
            str::Printf("JPEG-2000 file %s refused: setting it up would cost the decoder more than %lld "
                        "units of work (at least %lld code blocks, %lld precincts, %lld packets and %lld "
                        "samples, with %lld components made by a palette)",
                        name, kJpeg2000WorkBudget, setUp.codeBlocks, setUp.precincts, setUp.packets,
                        setUp.samples, boxes.paletteComponents));
        return false;
    }
    return true;
}

uint32_t Little32(const unsigned char* bytes) {
    return uint32_t(bytes[0]) | (uint32_t(bytes[1]) << 8) | (uint32_t(bytes[2]) << 16) |
           (uint32_t(bytes[3]) << 24);
}

// The picture in the decoder program's reply, which is checked like any outside bytes: its head, a
// size within the largest, known flags only and exactly as many pixels as it says. Null when any of
// it fails.
unsigned char* PixelsOfReply(const std::vector<unsigned char>& out, int& width, int& height, bool& alpha) {
    if (out.size() < reply::kReplyHeadBytes ||
        std::memcmp(out.data(), reply::kReplyMagic, sizeof(reply::kReplyMagic)) != 0)
        return nullptr;
    const long long w = Little32(&out[4]);
    const long long h = Little32(&out[8]);
    const uint32_t flags = Little32(&out[12]);
    if (w <= 0 || h <= 0 || w > kLargestImagePixels || h > kLargestImagePixels ||
        w * h > kLargestImagePixels || (flags & ~reply::kFlagAlpha) != 0 ||
        out.size() - reply::kReplyHeadBytes != static_cast<size_t>(w * h * 4))
        return nullptr;
    auto* pixels = new (std::nothrow) unsigned char[static_cast<size_t>(w * h * 4)];
    if (pixels == nullptr) return nullptr;
    std::memcpy(pixels, out.data() + reply::kReplyHeadBytes, static_cast<size_t>(w * h * 4));
    width = static_cast<int>(w);
    height = static_cast<int>(h);
    alpha = (flags & reply::kFlagAlpha) != 0;
    return pixels;
}

const char* DescribeExit(int status) {
    switch (status) {
    case reply::kExitLimits:
        return "could not set its limits";
    case reply::kExitInput:
        return "could not take the file";
    case reply::kExitUnknownFormat:
        return "found an unknown format";
    case reply::kExitDecode:
        return "found it damaged or past its limits";
    case reply::kExitSize:
        return "found an unusable size";
    case reply::kExitOutput:
        return "could not hand the picture back";
    default:
        return "failed";
    }
}

} // namespace

bool LoadJpeg2000(const str& path, unsigned char*& pixels, int& width, int& height, bool& alpha) {
    pixels = nullptr;
    width = 0;
    height = 0;
    alpha = false;
    std::vector<unsigned char> file;
    if (!ReadWholeFile(path, file)) return false;
    const Format format = DetectFormat(file);
    if (format == Format::kUnknown) {
        TraceLog(str::Printf("Could not read JPEG-2000 file %s: unknown format", path.CStr()));
        return false;
    }
    // Refused with a log line of its own.
    if (!HeaderAcceptable(file, format, path)) return false;

    // The decoder runs in a program of its own, where the system caps its time and memory.
    TCappedProcess* process = TCappedProcess::Peek();
    if (process == nullptr) {
        TraceLog(str::Printf("Could not read JPEG-2000 file %s: no decoder program", path.CStr()));
        return false;
    }
    const size_t largestReply = reply::kReplyHeadBytes + static_cast<size_t>(kLargestImagePixels) * 4;
    TCappedProcess::Result result =
        process->Run(reply::kProgramName, file, largestReply,
                     reply::WallMilliseconds(static_cast<long long>(file.size())));
    if (result.outcome == TCappedProcess::Outcome::kFailed) {
        TraceLog(str::Printf("Could not read JPEG-2000 file %s: the decoder program %s (status %d)",
                             path.CStr(), DescribeExit(result.code), result.code));
        return false;
    }
    if (result.outcome != TCappedProcess::Outcome::kFinished) {
        TraceLog(str::Printf("Could not read JPEG-2000 file %s: the decoder program %s", path.CStr(),
                             TCappedProcess::Describe(result.outcome)));
        return false;
    }
    pixels = PixelsOfReply(result.output, width, height, alpha);
    if (pixels == nullptr) {
        TraceLog(str::Printf("Could not read JPEG-2000 file %s: the decoder program's reply is malformed",
                             path.CStr()));
        return false;
    }
    return true;
}

void FreeJpeg2000Pixels(unsigned char* pixels) {
    delete[] pixels;
}

} // namespace TS50
