/*
 * Finds, loads, draws, copies and locks textures whose pixels sit in a storage object, and enters
 * them in the asset cache. A file texture starts with just its names; Prepare or GiveDecoded may
 * supply a decoded picture, which DoLoad hands to the storage before it sets the texture
 * rectangle. A blank texture skips that path and is marked loaded at once. CopyTo, Lock and Save
 * do their loading before they take the renderer mutex, and a successful Lock keeps that mutex
 * until Unlock. The storage's two flag fields carry what the methods share, such as alpha, kind
 * and an open lock.
 */
#include "core/render/TSurfaceTexture.h"

#include "core/asset/JpegCodec.h"
#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/base/TMutexLock.h"
#include "core/base/TThreadId.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/render/TDecodedPicture.h"
#include "core/render/TDrawState.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TTextureCharge.h"
#include "core/render/TTextureHost.h"
#include "core/system/Settings.h"

#include <algorithm>
#include <cinttypes>

namespace TS50 {

namespace {

// The order is the order of preference: with pic.jpg and pic.png both present, "pic" gives the
// .jpg first.
constexpr const char* kImageExtensions[] = {".pvr", ".jpg", ".png", ".jp2"};

bool IsMainThread() {
    return CurrentEngineThread() == 0;
}

bool EndsWith(const str& text, const char* suffix) {
    str tail(suffix);
    // For "a.png" and ".png" this is 5 - 4 = 1, so the comparison starts at byte 1. A text shorter
    // than the suffix gives a negative start and no match. Case counts: ".PNG" does not match
    // ".png".
    int at = text.ByteLength() - tail.ByteLength();
    return at >= 0 && std::string_view(text.CStr() + at) == tail.CStr();
}

std::shared_ptr<TSurfaceTexture> AsSurface(const std::shared_ptr<TAsset>& asset) {
    // The static cast below does no check of its own, so the type tag has to be tested here; an
    // asset of another kind gives null.
    if (!asset || !asset->IsA(&TSurfaceTexture::GetTypeTag)) return nullptr;
    return std::static_pointer_cast<TSurfaceTexture>(asset);
}

} // namespace

TSurfaceTexture::TSurfaceTexture() : m_data(std::make_unique<TDxTextureData>()) {}

TSurfaceTexture::~TSurfaceTexture() {
    // An open lock still holds the renderer mutex, so it has to be closed while the storage
    // exists.
    if (m_data->flagsB & TTextureData::kLockOpen) Unlock();
    // Set only by CreateEmpty when it registers the texture, so file textures and unregistered
    // blank ones skip this.
    if (!m_generatedName.IsEmpty())
        if (TAssetManager* manager = PeekAssetManager()) manager->RemoveAsset(m_generatedName);
}

const void* TSurfaceTexture::GetTypeTag() {
    // The function's own address serves as the type's identity, the same value that IsA compares
    // against.
    return reinterpret_cast<const void*>(&TSurfaceTexture::GetTypeTag);
}

str TSurfaceTexture::FindImageFile(const str& name) {
    const std::vector<str> files = FindImageFiles(name);
    return files.empty() ? str() : files.front();
}

std::vector<str> TSurfaceTexture::FindImageFiles(const str& name) {
    // "pic?noqueue" splits into the base "pic", used for the file tests, and the options
    // "?noqueue".
    int question = name.FindChar('?');
    str base = question >= 0 ? name.Substr(0, question) : name;
    str options = question >= 0 ? name.Substr(question) : str();
    // A file with exactly this name settles the matter: with an extension outside the list the
    // result is empty, and no other extension is tried.
    if (FileExists(base)) {
        for (const char* extension : kImageExtensions)
            if (EndsWith(base, extension)) return {name};
        return {};
    }
    std::vector<str> files;
    for (const char* extension : kImageExtensions) {
        // With pic.png on disk, "pic?noqueue" becomes "pic.png?noqueue".
        str candidate = base + extension;
        if (FileExists(candidate)) files.push_back(candidate + options);
    }
    return files;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateFromFile(const str& name, bool loadNow) {
    // A file that names textures (TTextureCharge) has each missing picture looked for once.
    const std::shared_ptr<TTextureCharge> charge = TTextureCharge::Current();
    if (charge && charge->IsKnownMissing(name)) return nullptr;
    if (FindImageFile(name).IsEmpty()) {
        if (charge) charge->NoteMissing(name);
        return nullptr;
    }
    TAssetManager* manager = PeekAssetManager();
    if (manager != nullptr) {
        // A cached texture is returned in whatever load state it has; loadNow does not affect it.
        if (auto asset = manager->FindAsset(name)) return AsSurface(asset);
    }
    auto texture = std::make_shared<TSurfaceTexture>();
    texture->m_data->sourceName = name;
    texture->m_data->flagsA |= TTextureData::kAlphaFromFile;
    texture->m_data->charge = charge;
    int question = name.FindChar('?');
    // The word may stand anywhere after the "?". Such a texture is not queued even with loadNow,
    // so it comes back not yet loaded and loads on first use.
    bool noQueue = question >= 0 && name.Substr(question + 1).Find("noqueue") >= 0;
    texture->SetLoadsOnCaller(noQueue);
    // Registered before the load is queued, so that a request for the same name during the load
    // finds this texture instead of starting a second one.
    if (manager != nullptr) manager->RegisterAsset(name, texture, false);
    if (!noQueue) texture->QueueLoad(loadNow);
    if (loadNow && texture->GetLoadState() == kLoadFailed) return nullptr;
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateMasked(const str& image, const str& mask,
                                                               bool loadNow) {
    if (FindImageFile(image).IsEmpty() || FindImageFile(mask).IsEmpty()) return nullptr;
    // Both names are in the key, so one image with two different masks gives two textures.
    str key = image + "?mask=" + mask;
    TAssetManager* manager = PeekAssetManager();
    if (manager != nullptr) {
        if (auto asset = manager->FindAsset(key)) return AsSurface(asset);
    }
    auto texture = std::make_shared<TSurfaceTexture>();
    texture->m_data->flagsA |= TTextureData::kAlpha;
    texture->m_data->sourceName = image;
    texture->m_data->maskName = mask;
    if (manager != nullptr) manager->RegisterAsset(key, texture, false);
    if (loadNow) {
        texture->EnsureLoaded();
        if (texture->GetLoadState() == kLoadFailed) return nullptr;
    }
    return texture;
}

std::shared_ptr<TSurfaceTexture> TSurfaceTexture::CreateEmpty(int width, int height, bool alpha,
                                                              TTextureKind kind, bool doNotRegister,
                                                              bool clear) {
    // Must come before the casts to unsigned below, where -1 would turn into 4294967295.
    if (width <= 0 || height <= 0) return nullptr;
    auto texture = std::make_shared<TSurfaceTexture>();
    TTextureData& data = *texture->m_data;
    if (!doNotRegister) {
        if (TAssetManager* manager = PeekAssetManager()) {
            // The full address, so that two live textures never share a name.
            texture->m_generatedName =
                str::Printf("%" PRIxPTR ":tex:r", reinterpret_cast<uintptr_t>(texture.get()));
            manager->RegisterAsset(texture->m_generatedName, texture, false);
        }
    }
    if (alpha) data.flagsA |= TTextureData::kAlpha;
    data.flagsB |= TTextureData::kBlank;
    switch (kind) {
    case TTextureKind::kRenderTarget:
        data.flagsA |= TTextureData::kRenderTarget;
        break;
    case TTextureKind::kDynamic:
        data.flagsA |= TTextureData::kDynamic;
        break;
    case TTextureKind::kSlow:
        data.flagsA |= TTextureData::kSlow;
        break;
    case TTextureKind::kKeepsPixels:
        data.flagsA |= TTextureData::kKeepPixels;
        break;
    case TTextureKind::kKeepsPixelsDynamic:
        data.flagsA |= TTextureData::kKeepPixels | TTextureData::kDynamic;
        break;
    case TTextureKind::kPlain:
        break;
    }
    if (!data.Create(static_cast<uint32_t>(width), static_cast<uint32_t>(height), clear)) return nullptr;
    // These three calls finish what a load would have done. Once the texture is marked loaded,
    // LoadIfNeeded no longer starts a load, for which a blank texture has no source name.
    texture->UpdateUVRect();
    texture->OnLoaded();
    texture->MarkLoaded();
    return texture;
}

void TSurfaceTexture::LoadIfNeeded() {
    // Only the not-loaded state starts a load, so a load that failed is not tried again on every
    // use.
    if (GetLoadState() == kNotLoaded) EnsureLoaded();
}

void TSurfaceTexture::UpdateUVRect() {
    TTextureData& data = *m_data;
    if (data.imageWidth != data.surfaceWidth || data.imageHeight != data.surfaceHeight) {
        data.flagsA |= TTextureData::kSmallerThanSurface;
        // A 100 x 50 image on a 128 x 64 surface gives 0.78125 for both the right and the bottom
        // edge. A surface side of zero gives 0 instead of a division by zero.
        data.uvRect =
            TUVRect{0.0f, 0.0f, data.surfaceWidth ? float(data.imageWidth) / data.surfaceWidth : 0.0f,
                    data.surfaceHeight ? float(data.imageHeight) / data.surfaceHeight : 0.0f};
    } else {
        // A reload may change the sizes; with the flag left set, GetUVRect would go on reporting
        // the old rectangle.
        data.flagsA &= static_cast<uint8_t>(~TTextureData::kSmallerThanSurface);
        data.uvRect = TUVRect{};
    }
}

void TSurfaceTexture::ReleaseResources() {
    m_data->ReleaseDevice();
}

void TSurfaceTexture::RestoreResources() {
    m_data->Restore();
    // A texture that does not keep its pixels gets them from its file again, without waiting for
    // the load. A blank texture has no source name, so nothing is queued for it.
    if (!(m_data->flagsA & TTextureData::kKeepPixels) && !m_data->sourceName.IsEmpty()) QueueLoad(false);
}

bool TSurfaceTexture::CanPrepare() const {
    return !m_data->sourceName.IsEmpty();
}

std::unique_ptr<TPreparedLoad> TSurfaceTexture::Prepare() {
    // Decoding works from local copies of the names and leaves the storage alone, since it may run
    // on a thread other than the one that loads.
    const str source = m_data->sourceName;
    const str mask = m_data->maskName;
    return TDecodedPicture::Decode(source, mask);
}

bool TSurfaceTexture::DoLoad() {
    const str source = m_data->sourceName;
    const str mask = m_data->maskName;
    std::unique_ptr<TPreparedLoad> prepared = TakePrepared();
    // Until the release below, both pointers refer to the same object. It is released only when
    // the cast succeeded; otherwise prepared stays the owner and deletes it.
    std::unique_ptr<TDecodedPicture> picture(dynamic_cast<TDecodedPicture*>(prepared.get()));
    if (picture) prepared.release();
    {
        std::lock_guard lock(m_givenLock);
        // The texture's own preparation wins over a given picture. The given one is dropped in
        // either case, so it never lingers for a later load.
        if (!picture) picture = std::move(m_given);
        m_given.reset();
    }
    // On failure the texture rectangle is not updated and OnLoaded is not called.
    if (!m_data->Load(source, mask, std::move(picture))) return false;
    UpdateUVRect();
    OnLoaded();
    return true;
}

void TSurfaceTexture::GiveDecoded(std::unique_ptr<TDecodedPicture> picture) {
    std::lock_guard lock(m_givenLock);
    m_given = std::move(picture);
}

void TSurfaceTexture::Draw(const TDrawState& state) {
    LoadIfNeeded();
    TTextureHost* host = GetTextureHost();
    if (!host->IsIn2d() || (m_data->flagsA & TTextureData::kSlow)) return;

    TVec2 corners[4];
    TVec2 uv[2];
    GetQuadCorners(state, corners, uv);

    // Read once, at the first draw that gets this far; a later change of the setting has no effect
    // here.
    static const bool culling = GetSettingBool(Setting::kSoftwareTextureCulling);
    TRect clip = host->GetClipRect();
    if (culling && clip.right > clip.left) {
        TRect viewport = host->GetViewport();
        // Brings the clip rectangle into the viewport's coordinates, in which the corners are
        // given. A clip from 100 to 300 in a viewport starting at 100 becomes 0 to 200, and a quad
        // whose right edge is at -5 is skipped.
        clip = TRect(clip.left - viewport.left, clip.top - viewport.top, clip.right - viewport.left,
                     clip.bottom - viewport.top);
        float minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
        for (const TVec2& c : corners) {
            minX = std::min(minX, c.x);
            maxX = std::max(maxX, c.x);
            minY = std::min(minY, c.y);
            maxY = std::max(maxY, c.y);
        }
        // Tests the quad's bounding box, so a rotated quad may pass although none of it shows. A
        // box that just touches the clip edge is still drawn.
        if (minX > clip.right || maxX < clip.left || minY > clip.bottom || maxY < clip.top) return;
    }
    host->DrawQuad(std::static_pointer_cast<TTexture>(shared_from_this()), corners, uv, state);
}

void TSurfaceTexture::CopyTo(int x, int y, const TRect* source,
                             const std::shared_ptr<TTexture>& destination) {
    LoadIfNeeded();
    TTextureHost* host = GetTextureHost();
    TMutexLock lock(host->GetRendererMutex());

    std::shared_ptr<TTexture> target = destination;
    // Proxies may be nested, so they are followed down to the texture behind them; a proxy without
    // a source ends the copy.
    while (target && target->IsA(&TProxyTexture::GetTypeTag))
        target = std::static_pointer_cast<TProxyTexture>(target)->GetSource();
    if (!target) return;
    // Drawing and copying never interleave on the main thread.
    if (host->IsDrawing() && IsMainThread()) return;

    const int width = static_cast<int>(m_data->imageWidth);
    const int height = static_cast<int>(m_data->imageHeight);
    TRect rect = source ? *source : TRect(0, 0, width, height);
    rect.left = std::max(rect.left, 0);
    rect.top = std::max(rect.top, 0);
    rect.right = std::min(rect.right, width);
    rect.bottom = std::min(rect.bottom, height);
    // What would fall left of the target is cut from the source instead. Copying a 100 wide image
    // to x = -10 of a 64 wide target moves left to 10 and x to 0; the right edge then becomes
    // min(100, 10 + 64 - 0) = 74, which leaves 64 columns.
    if (x < 0) {
        rect.left -= x;
        x = 0;
    }
    if (y < 0) {
        rect.top -= y;
        y = 0;
    }
    // Has to follow the shifts above, because it measures the room left in the target from the
    // final left and x.
    rect.right = std::min(rect.right, rect.left + target->GetWidth() - x);
    rect.bottom = std::min(rect.bottom, rect.top + target->GetHeight() - y);
    // Nothing is left when the rectangle misses the image or the target.
    if (rect.right <= rect.left || rect.bottom <= rect.top) return;
    m_data->CopyRect(x, y, &rect, target);
}

bool TSurfaceTexture::Lock(uint32_t*& pixels, int& pitch, TLockMode mode) {
    // One lock at a time: a second call fails until Unlock, even for reading.
    if (m_data->flagsB & TTextureData::kLockOpen) return false;
    // Other threads do not start a load here and lock whatever the storage holds.
    if (IsMainThread()) LoadIfNeeded();
    if ((m_data->flagsA & TTextureData::kRenderTarget) && mode != kLockReadOnly) return false;
    TMutex& mutex = GetTextureHost()->GetRendererMutex();
    mutex.Lock(-1);
    // The renderer mutex stays held while the lock is open.
    if (!m_data->Lock(pixels, pitch, mode)) {
        // Given back here because Unlock returns early when the open flag is not set.
        mutex.Unlock();
        return false;
    }
    m_data->flagsB |= TTextureData::kLockOpen;
    return true;
}

void TSurfaceTexture::Unlock() {
    if (!(m_data->flagsB & TTextureData::kLockOpen)) return;
    // The mutex is released last, so the flag and the storage are settled before another thread
    // can take it.
    m_data->flagsB &= static_cast<uint8_t>(~TTextureData::kLockOpen);
    m_data->Unlock();
    GetTextureHost()->GetRendererMutex().Unlock();
}

bool TSurfaceTexture::IsLocked() {
    return (m_data->flagsB & TTextureData::kLockOpen) != 0;
}

int TSurfaceTexture::GetWidth() {
    // The size of a file texture is known only after loading. After a failed load a width of 0 is
    // returned without another attempt.
    if (m_data->imageWidth == 0 && GetLoadState() == kNotLoaded) EnsureLoaded();
    return static_cast<int>(m_data->imageWidth);
}

int TSurfaceTexture::GetHeight() {
    if (m_data->imageHeight == 0 && GetLoadState() == kNotLoaded) EnsureLoaded();
    return static_cast<int>(m_data->imageHeight);
}

str TSurfaceTexture::GetSourceName() {
    return m_data->sourceName;
}

bool TSurfaceTexture::IsSlow() {
    LoadIfNeeded();
    return (m_data->flagsA & TTextureData::kSlow) != 0;
}

bool TSurfaceTexture::IsRenderTarget() {
    return (m_data->flagsA & TTextureData::kRenderTarget) != 0;
}

bool TSurfaceTexture::HasAlpha() {
    LoadIfNeeded();
    return (m_data->flagsA & TTextureData::kAlpha) != 0;
}

void TSurfaceTexture::Clear() {
    // Lock refuses to open a render target for writing, so the host fills it instead.
    if (IsRenderTarget())
        GetTextureHost()->FillTarget(std::static_pointer_cast<TTexture>(shared_from_this()), 0);
    else
        m_data->Clear();
}

bool TSurfaceTexture::Save(const str& file, float quality) {
    // Loaded before the renderer mutex is taken: a load on the loader thread needs that mutex.
    LoadIfNeeded();
    TMutexLock lock(GetTextureHost()->GetRendererMutex());
    const bool jpeg = file.Find(".jpg") >= 0;
    if (!jpeg && file.Find(".png") < 0) {
        TraceLog("TSurfaceTexture::Save only supports .jpg and .png files");
        return false;
    }
    uint32_t* pixels = nullptr;
    int pitch = 0;
    // Read-only mode lets render targets be saved too. Lock takes the renderer mutex that this
    // thread already holds, so the mutex has to allow nested locking.
    if (!Lock(pixels, pitch, kLockReadOnly)) return false;
    const auto* bytes = reinterpret_cast<const unsigned char*>(pixels);
    const int width = static_cast<int>(m_data->imageWidth);
    const int height = static_cast<int>(m_data->imageHeight);
    // The pitch counts pixels of four bytes, while the codecs are given bytes: a pitch of 256 is
    // passed as 1024.
    bool saved = jpeg ? SaveJpeg(file, quality, width, height, pitch * 4, bytes)
                      : SavePng(file, width, height, pitch * 4, bytes);
    Unlock();
    return saved;
}

bool TSurfaceTexture::IsNoRotate() {
    return (m_data->flagsB & TTextureData::kNoRotate) != 0;
}

bool TSurfaceTexture::GetUVRect(TUVRect& rect, bool& rotated) {
    // False means the image fills its surface; rect and rotated are then left as the caller set
    // them.
    if (!(m_data->flagsA & TTextureData::kSmallerThanSurface)) return false;
    rect = m_data->uvRect;
    rotated = false;
    return true;
}

void TSurfaceTexture::GetSurfaceSize(int& width, int& height) {
    // The surface of a file texture gets its size from the load, so that has to come first.
    LoadIfNeeded();
    width = static_cast<int>(m_data->surfaceWidth);
    height = static_cast<int>(m_data->surfaceHeight);
}

} // namespace TS50
