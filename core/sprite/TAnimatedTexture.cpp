#include "core/sprite/TAnimatedTexture.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TTraceLog.h"
#include "core/files/FileFunctions.h"
#include "core/files/TFile.h"
#include "core/render/TDecodedPicture.h"
#include "core/render/TDrawState.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/render/TexturePixelOwner.h"
#include "core/sprite/T2dKeyFrame.h"
#include "core/sprite/TAnimationAnmReader.h"
#include "core/sprite/TAnimationXmlReader.h"
#include "core/sprite/TKeyFramedAnimation.h"
#include "core/system/Settings.h"
#include "core/system/TLoader.h"

#include <algorithm>
#include <array>
#include <vector>

namespace TS50 {

namespace {

// The text from the name's "?" on; empty when it has none.
str OptionsOf(const str& name) {
    const int question = name.FindChar('?');
    return question < 0 ? str() : name.Substr(question);
}

bool HasOption(const str& name, const char* option) {
    return OptionsOf(name).Find(option) >= 0;
}

// The animation file of a name: the name without its options, else with ".xml" added; empty when
// neither exists.
str FindAnimationFile(const str& name) {
    str path = StripAssetOptions(name);
    if (FileExists(path)) return path;
    path += ".xml";
    return FileExists(path) ? path : str();
}

// A place the sheet image is looked for, named as the sheet texture is registered: the image with
// the options the sheet loads with, and its mask (empty without one).
struct TSheetPlace {
    str source;
    str mask;
};

// The animation's folder first, then the names as given.
std::array<TSheetPlace, 2> SheetPlaces(const str& image, const str& mask, const str& folder) {
    const int question = image.FindChar('?');
    const str file = question < 0 ? image : image.Substr(0, question);
    const str extra = question < 0 ? str() : str(",") + image.Substr(question + 1);
    if (!mask.IsEmpty())
        return {TSheetPlace{folder + file + "?alpha,noqueue" + extra, folder + mask},
                TSheetPlace{file + "?alpha,noqueue" + extra, mask}};
    return {TSheetPlace{folder + file + "?noqueue" + extra, str()},
            TSheetPlace{file + "?noqueue" + extra, str()}};
}

// The value of "key=" in the options, up to the next "," or "?"; empty when absent.
str OptionValue(const str& options, const char* key) {
    const int at = options.Find(key, str::kIndexAfterMatch);
    if (at < 0) return str();
    str value = options.Substr(at);
    const int end = value.FindFirstOf(",?");
    return end < 0 ? value : value.Substr(0, end);
}

// A "mask=" option naming an image that does not exist: no texture is made for the name.
bool NamesAMissingMask(const str& name) {
    const str options = OptionsOf(name);
    return options.Find("mask=") >= 0 &&
           TSurfaceTexture::FindImageFile(OptionValue(options, "mask=")).IsEmpty();
}

// The texture registered under the name that loads the same as it, if any.
std::shared_ptr<TAnimatedTexture> FindSameLoad(const str& name) {
    const str normalised = NormaliseAnimationName(name);
    std::shared_ptr<TAnimatedTexture> found = TAnimatedTexture::FindRegistered(normalised);
    // A short name of another spelling may hold the key.
    if (found && found->GetNormalisedName() == normalised) return found;
    return nullptr;
}

// Old binary files are read only when the setting asks for them; it is read once.
bool OldFilesEnabled() {
    static const bool enabled = GetSettingBool(Setting::kAnimReadOldScript);
    return enabled;
}

bool ReadWholeFile(const str& path, std::vector<char>& bytes) {
    TFile file;
    if (!file.Open(path, kFileRead)) return false;
    bytes.resize(static_cast<size_t>(file.GetLength()));
    bytes.resize(file.Read(bytes.data(), static_cast<uint32_t>(bytes.size())));
    return true;
}

} // namespace

str ResolveAnimationFile(const str& name) {
    str path = StripAssetOptions(name);
    path.ToLower();
    if (path.Length() < 4 || !(path.Substr(-4) == str(".xml"))) path += ".xml";
    if (!FileExists(path)) return str();
    return path + OptionsOf(name);
}

str AnimationFileKey(const str& name) {
    str key = StripAssetOptions(name);
    key.ToLower();
    if (key.Length() < 4 || !(key.Substr(-4) == str(".xml"))) key += ".xml";
    return key;
}

str NormaliseAnimationName(const str& name) {
    str normalised = AnimationFileKey(name);
    const str options = OptionsOf(name);
    if (options.IsEmpty()) return normalised;
    // What the texture and its sheet read of the options, as they read it: each word anywhere in
    // the option text ("noalpha" holds "alpha", which it overrules; "simple" reads as "slow"), and
    // the first value of "image=" and of "mask=".
    const bool noAlpha = options.Find("noalpha") >= 0;
    const struct {
        const char* option;
        bool given;
    } words[] = {
        {"keepsurface", options.Find("keepsurface") >= 0},
        {"proxyload", options.Find("proxyload") >= 0},
        {"norotate", options.Find("norotate") >= 0},
        {"noqueue", options.Find("noqueue") >= 0},
        {"slow", options.Find("slow") >= 0 || options.Find("simple") >= 0},
        {"noalpha", noAlpha},
        {"alpha", !noAlpha && options.Find("alpha") >= 0},
        {"mipmap", options.Find("mipmap") >= 0},
    };
    std::vector<str> kept;
    for (const auto& word : words)
        if (word.given) kept.push_back(str(word.option));
    for (const char* key : {"image=", "mask="})
        if (options.Find(key) >= 0) kept.push_back(str(key) + OptionValue(options, key));
    for (size_t i = 0; i < kept.size(); ++i)
        normalised += (i == 0 ? str("?") : str(",")) + kept[i];
    return normalised;
}

str GetAssetFolder(const str& name) {
    str folder = StripAssetOptions(name);
    int length = folder.Length();
    while (length > 0 && folder.CharAt(length - 1) != '/' && folder.CharAt(length - 1) != '\\')
        --length;
    return folder.Substr(0, length);
}

std::shared_ptr<TAnimatedTexture> DynamicCastToAnimatedTexture(const std::shared_ptr<TTexture>& texture) {
    if (!texture || !texture->IsA(&TAnimatedTexture::GetTypeTag)) return nullptr;
    return std::static_pointer_cast<TAnimatedTexture>(texture);
}

TAnimatedTexture::TAnimatedTexture(const str& assetName)
    : m_normalisedName(NormaliseAnimationName(assetName)), m_fileKey(AnimationFileKey(assetName)),
      m_nameForHelpers(assetName.CStr()), m_preparable(!HasOption(assetName, "proxyload")) {
    m_data.assetName = assetName;
}

TAnimatedTexture::~TAnimatedTexture() = default;

const void* TAnimatedTexture::GetTypeTag() {
    return reinterpret_cast<const void*>(&TAnimatedTexture::GetTypeTag);
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::FindRegistered(const str& name) {
    TAssetManager* manager = PeekAssetManager();
    std::shared_ptr<TAsset> asset = manager ? manager->FindAsset(name) : nullptr;
    if (!asset || !asset->IsA(&TAnimatedTexture::GetTypeTag)) return nullptr;
    return std::static_pointer_cast<TAnimatedTexture>(asset);
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Get(const str& name, bool loadNow) {
    if (ResolveAnimationFile(name).IsEmpty()) return nullptr;
    std::shared_ptr<TAnimatedTexture> found = FindRegistered(name);
    if (!found) found = FindSameLoad(name);
    if (found) {
        // One prepared ahead is queued by its first request, which is not a new load request: that
        // would make what was prepared out of date.
        if (found->m_preparedAhead.exchange(false) && !loadNow)
            if (TAssetManager* manager = PeekAssetManager()) manager->QueueLoad(found, false);
        // One asked for ahead may still be loading.
        if (loadNow) found->GetData();
        return found;
    }
    if (NamesAMissingMask(name)) return nullptr;
    std::shared_ptr<TAnimatedTexture> texture = Create(name, loadNow);
    if (loadNow) texture->GetData();
    return texture;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Make(const str& name, bool& proxyLoad) {
    auto texture = std::make_shared<TAnimatedTexture>(name);
    if (TAssetManager* manager = PeekAssetManager()) {
        manager->RegisterAsset(name, texture, true);
        // Found again by any other spelling of the same load.
        manager->RegisterAsset(NormaliseAnimationName(name), texture, false);
    }
    const str options = OptionsOf(name);
    proxyLoad = false;
    if (!options.IsEmpty()) {
        TAnimatedTextureData& data = texture->m_data;
        data.keepSurface = options.Find("keepsurface") >= 0;
        proxyLoad = options.Find("proxyload") >= 0;
        data.noRotate = options.Find("norotate") >= 0;
        if (options.Find("image=") >= 0) data.image = OptionValue(options, "image=");
        texture->m_imageOption = data.image;
        texture->m_imageOptionForHelpers = data.image.CStr();
    }
    return texture;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::Create(const str& name, bool loadNow) {
    bool proxyLoad = false;
    std::shared_ptr<TAnimatedTexture> texture = Make(name, proxyLoad);
    // With "proxyload" nothing loads until a frame is needed (an atlas binds the frames).
    if (!proxyLoad) texture->QueueLoad(loadNow);
    return texture;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::PrepareAhead(const str& name) {
    if (ResolveAnimationFile(name).IsEmpty()) return nullptr;
    if (std::shared_ptr<TAnimatedTexture> found = FindRegistered(name)) return found;
    if (std::shared_ptr<TAnimatedTexture> found = FindSameLoad(name)) return found;
    if (NamesAMissingMask(name)) return nullptr;
    bool proxyLoad = false;
    std::shared_ptr<TAnimatedTexture> texture = Make(name, proxyLoad);
    if (TLoader* loader = TLoader::PeekInstance(); loader && !proxyLoad) {
        texture->m_preparedAhead.store(true);
        loader->PrepareAhead(texture);
    }
    return texture;
}

struct TAnimatedTexture::TSwitchFamily {
    std::weak_ptr<TAnimatedTexture> first;
    std::vector<std::shared_ptr<TAnimatedTexture>> loads;
    // Files a switch asked to load once more than the bound allows, told of once each.
    std::vector<str> refusedFiles;
};

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::FindSwitchTarget(const TSwitchTarget& target) {
    if (target.load == m_normalisedName) return SharedFromThis();
    std::shared_ptr<TSwitchFamily> family = m_family.lock();
    if (!family) {
        m_ownFamily = std::make_shared<TSwitchFamily>();
        m_ownFamily->first = SharedFromThis();
        m_family = m_ownFamily;
        family = m_ownFamily;
    }
    // The family's load found again, or its loads of the same file counted (switches run again and
    // again: nothing here allocates).
    int loadsOfTheFile = 0;
    const auto sameLoad = [&](const std::shared_ptr<TAnimatedTexture>& load) {
        if (!load) return false;
        if (load->m_normalisedName == target.load) return true;
        if (load->m_fileKey == target.file) ++loadsOfTheFile;
        return false;
    };
    if (std::shared_ptr<TAnimatedTexture> first = family->first.lock(); sameLoad(first)) return first;
    for (const std::shared_ptr<TAnimatedTexture>& load : family->loads)
        if (sameLoad(load)) return load;
    // Each load reads the whole file again: a file whose switches name it with ever other options
    // (another "image=" each) would be read once for each.
    if (loadsOfTheFile >= kMaxSwitchLoadsOfAFile) {
        auto& refused = family->refusedFiles;
        if (std::find(refused.begin(), refused.end(), target.file) == refused.end()) {
            refused.push_back(target.file);
            TraceLog(str::Printf(
                "Animation switch to %s refused: its file has %d loads with other options already",
                target.texture.CStr(), kMaxSwitchLoadsOfAFile));
        }
        return nullptr;
    }
    std::shared_ptr<TAnimatedTexture> found = Get(target.texture, false);
    // One of another family (found registered) is left to it.
    if (found && found.get() != this && found->m_family.expired()) {
        found->m_family = family;
        family->loads.push_back(found);
    }
    return found;
}

std::shared_ptr<TAnimatedTexture> TAnimatedTexture::SharedFromThis() {
    return std::static_pointer_cast<TAnimatedTexture>(weak_from_this().lock());
}

// ------------------------------------------------------------------------------------------------
// Loading

void TAnimatedTexture::ReleaseResources() {
    if (AtlasOwnsResources()) return;
    if (std::shared_ptr<TTexture> sheet = GetSheet()) sheet->ReleaseResources();
}

void TAnimatedTexture::RestoreResources() {
    if (AtlasOwnsResources()) return;
    if (std::shared_ptr<TTexture> sheet = GetSheet()) sheet->RestoreResources();
}

bool TAnimatedTexture::AtlasOwnsResources() {
    std::lock_guard lock(m_sheetLock);
    return !m_data.atlasLink.expired();
}

void TAnimatedTexture::SetAtlasLink(const std::shared_ptr<TAsset>& atlas) {
    std::lock_guard lock(m_sheetLock);
    m_data.atlasLink = atlas;
}

std::shared_ptr<TAsset> TAnimatedTexture::GetAtlasLink() {
    std::lock_guard lock(m_sheetLock);
    return m_data.atlasLink.lock();
}

std::shared_ptr<TTexture> TAnimatedTexture::GetSheet() {
    std::lock_guard lock(m_sheetLock);
    return m_data.sheet;
}

void TAnimatedTexture::SetSheet(const std::shared_ptr<TTexture>& sheet) {
    // Asked before the lock is taken: the question may load the sheet again.
    const bool alpha = sheet && sheet->HasAlpha();
    std::lock_guard lock(m_sheetLock);
    m_data.sheet = sheet;
    if (sheet) m_data.sheetHasAlpha = alpha;
}

bool TAnimatedTexture::CanPrepare() const {
    return m_preparable;
}

std::unique_ptr<TPreparedLoad> TAnimatedTexture::Prepare() {
    // Only the file's sheet names are read here; the load reads the whole file again. The names are
    // the helpers' own copies: reading a str shared with other threads is not safe.
    const str assetName(m_nameForHelpers.c_str());
    const str imageOption(m_imageOptionForHelpers.c_str());
    const str path = FindAnimationFile(assetName);
    std::vector<char> bytes;
    if (path.Find(".xml", str::kIgnoreCase) < 0 || !ReadWholeFile(path, bytes)) return nullptr;
    str image, mask;
    if (!TAnimationXmlReader::ReadSheetNames(bytes.data(), bytes.size(), assetName, image, mask))
        return nullptr;
    if (!imageOption.IsEmpty()) image = imageOption;
    if (image.IsEmpty()) return nullptr;
    image += OptionsOf(assetName);
    for (const TSheetPlace& place : SheetPlaces(image, mask, GetAssetFolder(assetName))) {
        if (TSurfaceTexture::FindImageFile(place.source).IsEmpty()) continue;
        if (!place.mask.IsEmpty() && TSurfaceTexture::FindImageFile(place.mask).IsEmpty()) continue;
        return TDecodedPicture::Decode(place.source, place.mask);
    }
    return nullptr;
}

bool TAnimatedTexture::DoLoad() {
    std::unique_ptr<TPreparedLoad> prepared = TakePrepared();
    std::unique_ptr<TDecodedPicture> decoded(dynamic_cast<TDecodedPicture*>(prepared.get()));
    if (decoded) prepared.release();
    if (!LoadAnimationFile(m_imageOption, str())) return false;
    if (!LoadSheet(std::move(decoded))) return false;
    if (!HasOption(m_data.assetName, "proxyload")) {
        // Frames that exist already (an atlas's entries) are used as they are.
        if (m_data.borrowsFrames)
            BuildFrameNames();
        else
            BuildFrameTextures();
    }
    return true;
}

bool TAnimatedTexture::LoadAnimationFile(const str& imageOverride, const str& maskOverride) {
    const bool oldFiles = OldFilesEnabled();
    const str path = FindAnimationFile(m_data.assetName);
    if (path.IsEmpty()) return false;
    bool read = false;
    if (path.Find(".xml", str::kIgnoreCase) >= 0)
        read = ReadXml(path);
    else if (oldFiles && path.Find(".anm", str::kIgnoreCase) >= 0)
        read = ReadAnm(path);
    if (!read) return false;
    m_data.folder = GetAssetFolder(m_data.assetName);
    if (!imageOverride.IsEmpty()) m_data.image = imageOverride;
    if (!maskOverride.IsEmpty()) m_data.mask = maskOverride;
    // The sheet is loaded with the animation's own options.
    m_data.image += OptionsOf(m_data.assetName);
    return true;
}

bool TAnimatedTexture::ReadXml(const str& file) {
    std::vector<char> bytes;
    ReadWholeFile(file, bytes); // a missing file reads as an empty document, which the reader reports
    return TAnimationXmlReader(*this, OldFilesEnabled()).Read(bytes.data(), bytes.size());
}

bool TAnimatedTexture::ReadAnm(const str& file) {
    std::vector<char> bytes;
    if (!ReadWholeFile(file, bytes)) return false;
    return TAnimationAnmReader(*this).Read(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

bool TAnimatedTexture::LoadSheet(std::unique_ptr<TDecodedPicture> decoded) {
    TAssetManager* manager = PeekAssetManager();
    if (manager && manager->FindAsset(m_data.assetName + "[0]")) {
        m_data.borrowsFrames = true;
        return true;
    }
    m_data.borrowsFrames = false;
    std::shared_ptr<TSurfaceTexture> sheet;
    for (const TSheetPlace& place : SheetPlaces(m_data.image, m_data.mask, m_data.folder)) {
        sheet = place.mask.IsEmpty() ? TSurfaceTexture::CreateFromFile(place.source, false)
                                     : TSurfaceTexture::CreateMasked(place.source, place.mask, false);
        if (sheet) break;
    }
    if (!sheet) return false;
    // A device restore on the main thread sends the sheet back to "not loaded" at any moment, also
    // between its load here and the look at the result: it is then loaded again. A load that
    // could not run (no restore asked for it meanwhile) ends the loop. The sheet is not marked
    // loaded afterwards, which would undo a restore's request to refill it. A sheet found not
    // loaded is always tried once: a restore's request may come between any two looks at it.
    int state = sheet->GetLoadState();
    if (state == kNotLoaded && decoded) sheet->GiveDecoded(std::move(decoded));
    while (state == kNotLoaded) {
        const unsigned requests = sheet->GetRequestCount();
        sheet->EnsureLoaded();
        state = sheet->GetLoadState();
        if (state == kNotLoaded && sheet->GetRequestCount() == requests) break;
    }
    sheet->GiveDecoded(nullptr);
    if (state != kLoaded) return false;
    SetSheet(sheet);
    return true;
}

void TAnimatedTexture::BuildFrameTextures() {
    m_data.frameTextures.clear();
    const str base = StripAssetOptions(m_data.assetName);
    const std::shared_ptr<TTexture> sheet = GetSheet();
    for (int i = 0; i < m_data.GetFrameCount(); ++i) {
        m_data.frameTextures.push_back(TProxyTexture::Create(str::Printf("%s[%d]", base.CStr(), i), sheet,
                                                             m_data.frames[i].GetRect(), false));
    }
}

void TAnimatedTexture::BuildFrameNames() {
    m_data.frameTextures.clear();
    const str base = StripAssetOptions(m_data.assetName);
    for (int i = 0; i < m_data.GetFrameCount(); ++i)
        m_data.frameTextures.push_back(TTexture::Find(str::Printf("%s[%d]", base.CStr(), i)));
}

void TAnimatedTexture::BuildMainAnimation() {
    auto main = std::make_shared<TKeyFramedAnimation>("main", 50);
    for (int i = 0; i < m_data.GetFrameCount(); ++i) {
        T2dKeyFrame keyFrame;
        keyFrame.time = T2dKeyFrame::kTimeDefault;
        keyFrame.frame = i;
        keyFrame.kind = T2dKeyFrame::kFrame;
        main->AddKeyFrame(keyFrame);
    }
    main->Finalize();
    main->SetTexture(SharedFromThis());
    m_data.animations["main"] = main;
}

void TAnimatedTexture::DropSheet() {
    std::lock_guard lock(m_sheetLock);
    m_data.sheet.reset();
}

TRect TAnimatedTexture::GetSheetFrameRect(int index) {
    return m_data.IsValidFrame(index) ? m_data.frames[index].GetRect() : TRect();
}

// ------------------------------------------------------------------------------------------------
// Frames

TAnimatedTextureData& TAnimatedTexture::GetData() {
    if (GetLoadState() == kNotLoaded) EnsureLoaded();
    // The atlas's build binds the frames on the loader thread: they are read once it is done.
    if (std::shared_ptr<TAsset> atlas = GetAtlasLink(); atlas && atlas->GetLoadState() == kNotLoaded)
        atlas->EnsureLoaded();
    return m_data;
}

int TAnimatedTexture::GetFrameCount() {
    return GetData().GetFrameCount();
}

void TAnimatedTexture::SetFrame(int index) {
    TAnimatedTextureData& data = GetData();
    if (index < -1 || index >= data.GetFrameCount()) return;
    data.currentFrame = index;
}

int TAnimatedTexture::GetCurrentFrame() {
    return GetData().currentFrame;
}

TRect TAnimatedTexture::GetFrameRect(int index) {
    TAnimatedTextureData& data = GetData();
    if (!data.IsValidFrame(index)) return TRect();
    return data.frames[index].GetRect();
}

bool TAnimatedTexture::GetFrameRegPoint(int index, int& x, int& y) {
    TAnimatedTextureData& data = GetData();
    x = y = 0;
    if (!data.IsValidFrame(index)) return false;
    x = data.frames[index].regX;
    y = data.frames[index].regY;
    return true;
}

bool TAnimatedTexture::GetFrameMatrix(int index, TMat3& matrix) {
    TAnimatedTextureData& data = GetData();
    if (!data.IsValidFrame(index) || !data.frames[index].HasTransform()) return false;
    matrix = data.frames[index].GetMatrix();
    return true;
}

std::shared_ptr<TTexture> TAnimatedTexture::GetCurrentFrameTexture() {
    TAnimatedTextureData& data = GetData();
    const int index = data.currentFrame;
    if (index < 0 || index >= static_cast<int>(data.frameTextures.size())) return nullptr;
    return data.frameTextures[index];
}

TTexture* TAnimatedTexture::CurrentFrameTexture() {
    const int index = m_data.currentFrame;
    if (index < 0 || index >= static_cast<int>(m_data.frameTextures.size())) return nullptr;
    return m_data.frameTextures[index].get();
}

std::shared_ptr<TKeyFramedAnimation> TAnimatedTexture::FindAnimation(const str& name) {
    TAnimatedTextureData& data = GetData();
    auto it = data.animations.find(name);
    return it == data.animations.end() ? nullptr : it->second;
}

// ------------------------------------------------------------------------------------------------
// Texture

void TAnimatedTexture::Draw(const TDrawState& state) {
    if (m_data.currentFrame == -1) return;
    TAnimatedTextureData& data = GetData();
    // A frame index outside the table draws nothing (it is never read).
    if (!data.IsValidFrame(data.currentFrame)) return;
    const TAnimationFrame& frame = data.frames[data.currentFrame];
    TTexture* texture = CurrentFrameTexture();
    if (!texture) return;
    TDrawState framed = state;
    if (!(framed.flags & TDrawState::kOriginAtPivot)) {
        framed.flags |= TDrawState::kOriginAtPivot;
        framed.origin = TVec2(static_cast<float>(frame.regX), static_cast<float>(frame.regY));
    }
    if (frame.HasTransform()) framed.transform = frame.GetMatrix() * framed.transform;
    framed.alpha = frame.alpha * framed.alpha;
    texture->Draw(framed);
}

void TAnimatedTexture::DrawAt(float x, float y, float alpha, float scale, float angle, int flags) {
    TDrawState state(TVec2(x, y), alpha, scale, flags);
    state.transform.Rotate(angle);
    Draw(state);
}

void TAnimatedTexture::CopyTo(int x, int y, const TRect* source,
                              const std::shared_ptr<TTexture>& destination) {
    GetData();
    if (TTexture* texture = CurrentFrameTexture()) texture->CopyTo(x, y, source, destination);
}

bool TAnimatedTexture::Lock(uint32_t*& pixels, int& pitch, TLockMode mode) {
    GetData();
    std::shared_ptr<TTexture> target = GetSheet();
    if (!target) target = GetCurrentFrameTexture();
    if (!target || !target->Lock(pixels, pitch, mode)) return false;
    m_locked = target;
    return true;
}

void TAnimatedTexture::Unlock() {
    if (!m_locked) return;
    m_locked->Unlock();
    m_locked.reset();
}

int TAnimatedTexture::GetWidth() {
    TAnimatedTextureData& data = GetData();
    return data.IsValidFrame(data.currentFrame) ? data.frames[data.currentFrame].w : 0;
}

int TAnimatedTexture::GetHeight() {
    TAnimatedTextureData& data = GetData();
    return data.IsValidFrame(data.currentFrame) ? data.frames[data.currentFrame].h : 0;
}

// The sheet's answers once the texture has loaded, as a surface texture answers once it has.
bool TAnimatedTexture::IsSlow() {
    GetData();
    std::shared_ptr<TTexture> sheet = GetSheet();
    return sheet && sheet->IsSlow();
}

// A surface texture knows this without loading; so does this one, from what its load published.
bool TAnimatedTexture::IsRenderTarget() {
    std::shared_ptr<TTexture> sheet = GetSheet();
    return sheet && sheet->IsRenderTarget();
}

bool TAnimatedTexture::HasAlpha() {
    GetData();
    std::shared_ptr<TTexture> sheet;
    bool kept = false;
    {
        std::lock_guard lock(m_sheetLock);
        sheet = m_data.sheet;
        kept = m_data.sheetHasAlpha;
    }
    return sheet ? sheet->HasAlpha() : kept;
}

void TAnimatedTexture::Clear() {
    GetData();
    if (std::shared_ptr<TTexture> sheet = GetSheet())
        sheet->Clear();
    else if (TTexture* texture = CurrentFrameTexture())
        texture->Clear();
}

bool TAnimatedTexture::Save(const str& file, float quality) {
    GetData();
    if (std::shared_ptr<TTexture> sheet = GetSheet()) return sheet->Save(file, quality);
    TTexture* texture = CurrentFrameTexture();
    return texture && texture->Save(file, quality);
}

bool TAnimatedTexture::IsRotated() {
    GetData();
    TTexture* texture = CurrentFrameTexture();
    return texture && texture->IsRotated();
}

} // namespace TS50
