#pragma once

#include "core/base/str.h"
#include "core/system/TLoadJob.h"

#include <memory>

namespace TS50 {

// What a surface texture's load reads from disk: the options of its name, the image file (and mask
// file) found for it, and the picture decoded with the mask merged in. Decoding touches no texture
// and no device, so that a load can decode on a helper thread ahead of its turn (TLoadJob::Prepare)
// and the texture storage finish with the result (TTextureData::Load).
class TDecodedPicture : public TPreparedLoad {
public:
    enum class TKind { kNone, kPvr, kPng, kJpeg, kJpeg2000 };

    // The "?" options of a texture name; found as substrings of the whole option text.
    struct TOptions {
        str base; // the name before "?"
        bool slow = false;
        bool noRotate = false;
        bool noAlpha = false;
        bool alpha = false; // "alpha" without "noalpha"
        bool mipmap = false;
        bool maskOption = false; // "mask=" names the mask file
        bool maskInUse = false;  // a mask file is named, by the option or by the caller
        str maskFileName;
    };

    static TOptions ParseOptions(const str& name, const str& mask);
    // Finds and decodes the files of the named texture (with its options) and its mask.
    static std::unique_ptr<TDecodedPicture> Decode(const str& name, const str& mask);

    TDecodedPicture() = default;
    ~TDecodedPicture() override;
    TDecodedPicture(const TDecodedPicture&) = delete;
    TDecodedPicture& operator=(const TDecodedPicture&) = delete;

    // Whether it was decoded for these names.
    bool IsFor(const str& name, const str& mask) const { return m_name == name && m_mask == mask; }
    const TOptions& GetOptions() const { return m_options; }

    // The image file (and mask file) were found.
    bool FilesFound() const { return m_filesFound; }
    TKind GetKind() const { return m_kind; }
    const str& GetFile() const { return m_file; }
    const str& GetMaskFile() const { return m_maskFile; }
    // A JPEG picture took the ".mask.png" file beside it as its mask.
    bool UsesMaskBeside() const { return m_maskBeside; }
    bool IsDecoded() const { return m_pixels != nullptr; }
    // The mask was needed and could not be decoded; or it has another size than the picture.
    bool MaskFailed() const { return m_maskFailed; }
    bool MaskSizeDiffers() const { return m_maskSizeDiffers; }

    int GetWidth() const { return m_width; }
    int GetHeight() const { return m_height; }
    // The file has an alpha channel.
    bool HasAlpha() const { return m_alpha; }
    // Engine pixels, rows of GetWidth(); null when not decoded.
    const unsigned char* GetPixels() const { return m_pixels; }
    // Hands the pixels over; the taker frees them with the release function.
    unsigned char* TakePixels();
    void (*GetRelease() const)(unsigned char*) { return m_release; }

private:
    str m_name;
    str m_mask;
    TOptions m_options;
    bool m_filesFound = false;
    TKind m_kind = TKind::kNone;
    str m_file;
    str m_maskFile;
    bool m_maskBeside = false;
    bool m_maskFailed = false;
    bool m_maskSizeDiffers = false;
    unsigned char* m_pixels = nullptr;
    void (*m_release)(unsigned char*) = nullptr;
    int m_width = 0;
    int m_height = 0;
    bool m_alpha = false;
};

} // namespace TS50
