#include "core/render/TTextureData.h"

#include "core/asset/Jpeg2000Codec.h"
#include "core/asset/JpegCodec.h"
#include "core/asset/PngCodec.h"
#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureHost.h"
#include "core/system/Settings.h"

#include <algorithm>

namespace TS50 {

namespace {

bool Contains(const str& text, const char* word) {
    return text.Find(word) >= 0;
}

// A decoded picture and the codec function that frees it.
struct DecodedImage {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool alpha = false;
    void (*release)(unsigned char*) = nullptr;

    DecodedImage() = default;
    DecodedImage(const DecodedImage&) = delete;
    DecodedImage& operator=(const DecodedImage&) = delete;
    ~DecodedImage() { Release(); }

    void Release() {
        if (pixels && release) release(pixels);
        pixels = nullptr;
    }
    // Hands the pixels over; the caller frees them with the release function.
    unsigned char* Take() {
        unsigned char* taken = pixels;
        pixels = nullptr;
        return taken;
    }
};

// Decodes a file by the extension its name contains; false for other files.
bool DecodeFile(const str& file, DecodedImage& image) {
    if (Contains(file, ".png")) {
        image.release = FreePngPixels;
        return LoadPng(file, image.pixels, image.width, image.height, image.alpha);
    }
    if (Contains(file, ".jpg")) {
        image.release = FreeJpegPixels;
        image.alpha = false;
        return LoadJpeg(file, image.pixels, image.width, image.height);
    }
    if (Contains(file, ".jp2")) {
        image.release = FreeJpeg2000Pixels;
        return LoadJpeg2000(file, image.pixels, image.width, image.height, image.alpha);
    }
    return false;
}

// Every pixel's alpha byte becomes the mask pixel's red byte, where the two images overlap.
void MergeMask(DecodedImage& image, const DecodedImage& mask) {
    int width = std::min(image.width, mask.width);
    int height = std::min(image.height, mask.height);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 3] =
                mask.pixels[(static_cast<size_t>(y) * mask.width + x) * 4 + 2];
}

} // namespace

TTextureData::~TTextureData() {
    KeepPixels(nullptr, nullptr);
}

void TTextureData::KeepPixels(unsigned char* pixels, void (*release)(unsigned char*)) {
    if (keptPixels && releaseKept) releaseKept(keptPixels);
    keptPixels = pixels;
    releaseKept = release;
}

bool TTextureData::LoadPvr(const str& colourFile, const str& alphaFile) {
    TraceLog(
        str::Printf("PVR textures can not be loaded on devices other than iPhone. Color = %s\tAlpha = %s",
                    colourFile.CStr(), alphaFile.CStr()));
    return false;
}

// The names are read by the main thread while a load runs: they are written only when they change.
void TTextureData::KeepNames(const str& name, const str& mask) {
    if (!(sourceName == name)) sourceName = name;
    if (!(maskName == mask)) maskName = mask;
}

bool TTextureData::Load(const str& name, const str& mask) {
    bool maskInUse = !mask.IsEmpty();
    str maskFileName = mask;
    bool noAlpha = false;
    str base = name;

    int question = name.FindChar('?');
    if (question >= 0) {
        str options = name.Substr(question + 1);
        base = name.Substr(0, question);
        // Options are found as substrings of the whole option text, not split at commas.
        if (Contains(options, "slow") || Contains(options, "simple")) flagsA |= kSlow;
        if (Contains(options, "norotate")) flagsB |= kNoRotate;
        if (Contains(options, "noalpha")) {
            flagsA &= static_cast<uint8_t>(~(kAlpha | kAlphaFromFile));
            noAlpha = true;
        } else if (Contains(options, "alpha")) {
            flagsA = static_cast<uint8_t>((flagsA | kAlpha) & ~kAlphaFromFile);
        }
        if (Contains(options, "mipmap")) flagsA |= kMipmap;
        int maskAt = options.Find("mask=");
        if (maskAt >= 0) {
            flagsA = static_cast<uint8_t>((flagsA | kAlpha) & ~kAlphaFromFile);
            maskInUse = true;
            str value = options.Substr(maskAt + 5);
            int end = value.FindFirstOf(",?");
            maskFileName = end >= 0 ? value.Substr(0, end) : value;
        }
    }

    str file = TSurfaceTexture::FindImageFile(base);
    if (file.IsEmpty()) return false;
    str maskFile;
    if (maskInUse) {
        maskFile = TSurfaceTexture::FindImageFile(maskFileName);
        if (maskFile.IsEmpty()) return false;
    }

    if (Contains(file, ".pvr")) {
        KeepNames(name, maskFileName);
        return LoadPvr(file, maskFile);
    }

    DecodedImage image;
    bool decoded = false;
    if (Contains(file, ".png")) {
        decoded = DecodeFile(file, image);
        if (flagsA & kAlphaFromFile)
            flagsA = static_cast<uint8_t>(image.alpha ? flagsA | kAlpha : flagsA & ~kAlpha);
    } else if (Contains(file, ".jpg")) {
        if (!maskInUse) {
            str besideMask = file;
            besideMask.Replace(".jpg", ".mask.png");
            if (FileExists(besideMask)) {
                maskFile = besideMask;
                maskInUse = true;
                if (!noAlpha) flagsA |= kAlpha;
            }
        }
        decoded = DecodeFile(file, image);
    } else if (Contains(file, ".jp2")) {
        decoded = DecodeFile(file, image);
        if (flagsA & kAlphaFromFile)
            flagsA = static_cast<uint8_t>(image.alpha ? flagsA | kAlpha : flagsA & ~kAlpha);
        flagsA |= kKeepPixels;
    }
    if (!decoded) return false;

    if (maskInUse) {
        DecodedImage maskImage;
        // Masks are PNG or JPEG pictures; any other mask file fails the load.
        if (!(Contains(maskFile, ".png") || Contains(maskFile, ".jpg")) || !DecodeFile(maskFile, maskImage))
            return false;
        if (maskImage.width != image.width || maskImage.height != image.height)
            TraceLog(str::Printf(
                "ERROR: Attempting to merge two textures that don't have identical dimensions! [%s][%s]",
                name.CStr(), maskFile.CStr()));
        MergeMask(image, maskImage);
    }

    if ((image.width > GetMaxTextureSize() || image.height > GetMaxTextureSize()) && !(flagsA & kSlow)) {
        if (!GetSettingBool(Setting::kAutoSlow)) return false;
        flagsA |= kSlow;
    }

    KeepNames(name, maskFileName);
    // A failed creation still loads: the texture gets its device pixels at the next restore.
    Create(static_cast<uint32_t>(image.width), static_cast<uint32_t>(image.height), false);
    imageWidth = static_cast<uint32_t>(image.width);
    imageHeight = static_cast<uint32_t>(image.height);
    Upload(imageWidth, imageHeight, reinterpret_cast<const uint32_t*>(image.pixels));
    if (flagsA & kKeepPixels) {
        // A restore on the main thread reads the kept pixels under the same mutex.
        TMutexLock lock(GetTextureHost()->GetRendererMutex());
        KeepPixels(image.Take(), image.release);
    }
    return true;
}

} // namespace TS50
