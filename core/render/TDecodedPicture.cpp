/*
 * Turns a texture name with its options into decoded pixels, without using the device. Decode
 * splits the name with ParseOptions, looks up the candidate files, decodes the first one that
 * works and merges a mask into its alpha bytes. Each early return hands back a picture without
 * pixels, whose flags and file names tell how far the load came. Pixel memory has one owner at a
 * time: a local TDecodedFile while decoding, then the picture, then whoever calls TakePixels.
 */
#include "core/render/TDecodedPicture.h"

#include "core/asset/Jpeg2000Codec.h"
#include "core/asset/JpegCodec.h"
#include "core/asset/PngCodec.h"
#include "core/files/FileFunctions.h"
#include "core/render/TSurfaceTexture.h"

#include <algorithm>
#include <vector>

namespace TS50 {

namespace {

// Matches anywhere in the text, not only at the end, so "a.png.bak" counts as a PNG file.
bool Contains(const str& text, const char* word) {
    return text.Find(word) >= 0;
}

// A decoded file and the codec function that frees it.
struct TDecodedFile {
    unsigned char* pixels = nullptr;
    int width = 0;
    int height = 0;
    bool alpha = false;
    void (*release)(unsigned char*) = nullptr;

    TDecodedFile() = default;
    TDecodedFile(const TDecodedFile&) = delete;
    TDecodedFile& operator=(const TDecodedFile&) = delete;
    // Frees the pixels on every early return of Decode; a record whose pixels were handed on holds
    // null and frees nothing.
    ~TDecodedFile() {
        if (pixels && release) release(pixels);
    }
};

// Decodes a file by the extension its name contains; false for other files.
bool DecodeFile(const str& file, TDecodedFile& image) {
    if (Contains(file, ".png")) {
        image.release = FreePngPixels;
        return LoadPng(file, image.pixels, image.width, image.height, image.alpha);
    }
    if (Contains(file, ".jpg")) {
        image.release = FreeJpegPixels;
        // Set here because LoadJpeg reports no alpha, and a PNG tried earlier with the same record
        // may have left the flag true.
        image.alpha = false;
        return LoadJpeg(file, image.pixels, image.width, image.height);
    }
    if (Contains(file, ".jp2")) {
        image.release = FreeJpeg2000Pixels;
        return LoadJpeg2000(file, image.pixels, image.width, image.height, image.alpha);
    }
    return false;
}

// Tests the extensions in the same order as DecodeFile, so that kind and decoder agree for a name
// that contains two of them.
TDecodedPicture::TKind KindOf(const str& file) {
    if (Contains(file, ".pvr")) return TDecodedPicture::TKind::kPvr;
    if (Contains(file, ".png")) return TDecodedPicture::TKind::kPng;
    if (Contains(file, ".jpg")) return TDecodedPicture::TKind::kJpeg;
    if (Contains(file, ".jp2")) return TDecodedPicture::TKind::kJpeg2000;
    return TDecodedPicture::TKind::kNone;
}

} // namespace

TDecodedPicture::~TDecodedPicture() {
    if (m_pixels && m_release) m_release(m_pixels);
}

// Leaves m_release in place, so the taker can still ask for it afterwards; IsDecoded is false from
// here on.
unsigned char* TDecodedPicture::TakePixels() {
    unsigned char* taken = m_pixels;
    m_pixels = nullptr;
    return taken;
}

// Example: "rock.jpg?noalpha,mask=rock_m.png" gives base "rock.jpg", noAlpha set, alpha not set
// and mask file "rock_m.png". A "mask=" option replaces the mask passed by the caller.
TDecodedPicture::TOptions TDecodedPicture::ParseOptions(const str& name, const str& mask) {
    TOptions options;
    options.base = name;
    options.maskInUse = !mask.IsEmpty();
    options.maskFileName = mask;
    const int question = name.FindChar('?');
    if (question < 0) return options;
    const str text = name.Substr(question + 1);
    options.base = name.Substr(0, question);
    options.slow = Contains(text, "slow") || Contains(text, "simple");
    options.noRotate = Contains(text, "norotate");
    options.noAlpha = Contains(text, "noalpha");
    // "noalpha" contains "alpha", so the plain option counts only when the longer one is absent.
    options.alpha = !options.noAlpha && Contains(text, "alpha");
    options.mipmap = Contains(text, "mipmap");
    const int maskAt = text.Find("mask=");
    if (maskAt >= 0) {
        options.maskOption = true;
        options.maskInUse = true;
        const str value = text.Substr(maskAt + 5);
        // The mask name ends at the next comma or question mark, or else at the end of the text.
        const int end = value.FindFirstOf(",?");
        options.maskFileName = end >= 0 ? value.Substr(0, end) : value;
    }
    return options;
}

std::unique_ptr<TDecodedPicture> TDecodedPicture::Decode(const str& name, const str& mask) {
    auto picture = std::make_unique<TDecodedPicture>();
    picture->m_name = name;
    picture->m_mask = mask;
    picture->m_options = ParseOptions(name, mask);
    const TOptions& options = picture->m_options;
    bool maskInUse = options.maskInUse;

    const std::vector<str> files = TSurfaceTexture::FindImageFiles(options.base);
    if (files.empty()) return picture;
    if (maskInUse) {
        picture->m_maskFile = TSurfaceTexture::FindImageFile(options.maskFileName);
        // A mask that was asked for but not found stops the load before any decoding, with
        // FilesFound still false.
        if (picture->m_maskFile.IsEmpty()) return picture;
    }
    picture->m_filesFound = true;

    // A name without its extension may find several files: one that does not decode (damaged, or
    // refused by a decoder's bounds) is as missing as one that is not there, and the next is tried.
    TDecodedFile image;
    bool decoded = false;
    for (const str& file : files) {
        picture->m_file = file;
        picture->m_kind = KindOf(file);
        // PVR files are not decoded here: the picture goes back with its kind and file name but no
        // pixels.
        if (picture->m_kind == TKind::kPvr) return picture;
        decoded = DecodeFile(file, image);
        if (decoded) break;
    }
    if (!decoded) {
        // Nothing decoded, so the picture names the first candidate instead of the last one tried.
        picture->m_file = files.front();
        picture->m_kind = KindOf(files.front());
        return picture;
    }
    picture->m_alpha = image.alpha;
    // Only a JPEG without a named mask looks for one beside it: "wall.jpg" takes "wall.mask.png"
    // if that exists.
    if (picture->m_kind == TKind::kJpeg && !maskInUse) {
        str beside = picture->m_file;
        beside.Replace(".jpg", ".mask.png");
        if (FileExists(beside)) {
            picture->m_maskFile = beside;
            picture->m_maskBeside = true;
            maskInUse = true;
        }
    }

    if (maskInUse) {
        TDecodedFile maskImage;
        const str& maskFile = picture->m_maskFile;
        // Masks are PNG or JPEG pictures; any other mask file fails the load.
        if (!(Contains(maskFile, ".png") || Contains(maskFile, ".jpg")) || !DecodeFile(maskFile, maskImage)) {
            picture->m_maskFailed = true;
            return picture;
        }
        picture->m_maskSizeDiffers = maskImage.width != image.width || maskImage.height != image.height;
        // Every pixel's alpha byte becomes the mask pixel's red byte, where the two images overlap.
        const int width = std::min(image.width, maskImage.width);
        const int height = std::min(image.height, maskImage.height);
        // Each image is indexed with its own width: for x 3, y 2, a picture 100 wide writes byte
        // 815 and a mask 64 wide reads byte 526. Pixels outside the overlap keep their alpha.
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x)
                image.pixels[(static_cast<size_t>(y) * image.width + x) * 4 + 3] =
                    maskImage.pixels[(static_cast<size_t>(y) * maskImage.width + x) * 4 + 2];
    }
    picture->m_pixels = image.pixels;
    picture->m_release = image.release;
    picture->m_width = image.width;
    picture->m_height = image.height;
    // The picture owns the pixels now; without this the local record would free them on return.
    image.pixels = nullptr;
    return picture;
}

} // namespace TS50
