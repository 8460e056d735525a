/*
 * Turns a named picture into the pixels of a texture storage. Load sets the order: decode, settle
 * the flags, check size and allowance, then create, upload and perhaps keep the pixels. It works
 * through virtual methods, so the device storage decides how pixels reach the device. The flags
 * are changed before the checks, so a load that returns false may still have altered them.
 */
#include "core/render/TTextureData.h"

#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/render/TDecodedPicture.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureCharge.h"
#include "core/render/TTextureHost.h"
#include "core/system/Settings.h"

#include <utility>

namespace TS50 {

TTextureData::~TTextureData() {
    KeepPixels(nullptr, nullptr);
}

// Takes ownership of pixels and frees the block kept before, so the same block must not be passed
// twice. Null for both just drops what is kept, as the destructor does.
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

bool TTextureData::UploadTaking(uint32_t width, uint32_t height, TDecodedPicture& picture) {
    return Upload(width, height, reinterpret_cast<const uint32_t*>(picture.GetPixels()));
}

bool TTextureData::Load(const str& name, const str& mask, std::unique_ptr<TDecodedPicture> picture) {
    // A picture decoded for other names is discarded here, so a stale one costs a second decode
    // but is not shown.
    if (!picture || !picture->IsFor(name, mask)) picture = TDecodedPicture::Decode(name, mask);
    const TDecodedPicture::TOptions& options = picture->GetOptions();
    if (options.slow) flagsA |= kSlow;
    if (options.noRotate) flagsB |= kNoRotate;
    // Clearing kAlphaFromFile makes the choice final: the PNG and JPEG 2000 cases below look at
    // the file's alpha only while that flag is set. When both options are given, noAlpha wins over
    // alpha.
    if (options.noAlpha)
        flagsA &= static_cast<uint8_t>(~(kAlpha | kAlphaFromFile));
    else if (options.alpha)
        flagsA = static_cast<uint8_t>((flagsA | kAlpha) & ~kAlphaFromFile);
    if (options.mipmap) flagsA |= kMipmap;
    // Comes after the alpha options, so a mask named in the options turns alpha on even beside
    // noAlpha.
    if (options.maskOption) flagsA = static_cast<uint8_t>((flagsA | kAlpha) & ~kAlphaFromFile);

    if (!picture->FilesFound()) return false;
    switch (picture->GetKind()) {
    case TDecodedPicture::TKind::kPvr:
        // This path returns before the decoded-pixel checks, so the names are recorded here,
        // whatever LoadPvr answers.
        KeepNames(name, options.maskFileName);
        return LoadPvr(picture->GetFile(), picture->GetMaskFile());
    case TDecodedPicture::TKind::kPng:
        if (flagsA & kAlphaFromFile)
            flagsA = static_cast<uint8_t>(picture->HasAlpha() ? flagsA | kAlpha : flagsA & ~kAlpha);
        break;
    case TDecodedPicture::TKind::kJpeg:
        if (picture->UsesMaskBeside() && !options.noAlpha) flagsA |= kAlpha;
        break;
    case TDecodedPicture::TKind::kJpeg2000:
        if (flagsA & kAlphaFromFile)
            flagsA = static_cast<uint8_t>(picture->HasAlpha() ? flagsA | kAlpha : flagsA & ~kAlpha);
        // Makes the end of the load hand the decoded block to KeepPixels, so a restore needs no
        // second decode.
        flagsA |= kKeepPixels;
        break;
    case TDecodedPicture::TKind::kNone:
        break;
    }
    if (!picture->IsDecoded() || picture->MaskFailed()) return false;
    // Only logged: the load goes on with the picture as it was decoded.
    if (picture->MaskSizeDiffers())
        TraceLog(str::Printf(
            "ERROR: Attempting to merge two textures that don't have identical dimensions! [%s][%s]",
            name.CStr(), picture->GetMaskFile().CStr()));

    const int width = picture->GetWidth(), height = picture->GetHeight();
    // A slow texture is exempt from the device limit. With a limit of 2048, a 4096 by 512 picture
    // fails unless it is slow already or kAutoSlow makes it so.
    if ((width > GetMaxTextureSize() || height > GetMaxTextureSize()) && !(flagsA & kSlow)) {
        if (!GetSettingBool(Setting::kAutoSlow)) return false;
        flagsA |= kSlow;
    }

    // The exchange empties the member before Take is asked, so a reload is not counted as another
    // copy. Asking before Create means a refused picture gets no device texture. A 1024 by 512
    // picture asks for 2097152 bytes; the casts come before the product so that it is not computed
    // in int.
    if (std::shared_ptr<TTextureCharge> charged = std::exchange(charge, nullptr))
        if (!charged->Take(name, picture->GetFile(),
                           static_cast<size_t>(width) * static_cast<size_t>(height) * 4))
            return false;

    KeepNames(name, options.maskFileName);
    // A failed creation still loads: the texture gets its device pixels at the next restore.
    Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), false);
    // Written whatever Create returned, so the image size is known even without a device texture.
    imageWidth = static_cast<uint32_t>(width);
    imageHeight = static_cast<uint32_t>(height);
    if (!(flagsA & kKeepPixels)) {
        UploadTaking(imageWidth, imageHeight, *picture);
    } else {
        // Not UploadTaking, which may take the pixels out of the picture and leave none to keep
        // below.
        Upload(imageWidth, imageHeight, reinterpret_cast<const uint32_t*>(picture->GetPixels()));
        // A restore on the main thread reads the kept pixels under the same mutex.
        TMutexLock lock(GetTextureHost()->GetRendererMutex());
        // Frees the block of an earlier load too, which is another reason to hold the mutex.
        KeepPixels(picture->TakePixels(), picture->GetRelease());
    }
    return true;
}

} // namespace TS50
