/*
 * Packs the queued images into page textures and registers a proxy for each packed image. Process
 * holds one mutex throughout: BuildTextures turns the queues into entries, BuildPage runs until no
 * entry is left, and the animations are bound last. Duplicates point at the entry whose pixels
 * they share, so they must be settled before that entry is destroyed. The page list and the list
 * of copies grow together under their own mutex, so a device reset can read them during a build. A
 * stop request is polled between steps and ends the build early.
 */
#include "core/render/TTextureAtlasData.h"

#include "core/asset/TAssetManager.h"
#include "core/base/TMutexLock.h"
#include "core/base/TTraceLog.h"
#include "core/render/RectPack.h"
#include "core/render/TAtlasAnimation.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureHost.h"
#include "core/system/TLoader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <unordered_map>

namespace TS50 {

namespace {

// Each side of a page that is too small grows by two to the power 1/12.
constexpr double kGrowth = 1.0594630943592953;
// A page that cannot be created is tried again every millisecond, for about a second.
constexpr int kPageAttempts = 1000;

// Without a loader nobody can ask for a stop, and the build runs to its end.
bool Stopped() {
    TLoader* loader = TLoader::PeekInstance();
    return loader != nullptr && loader->IsStopRequested();
}

// Only the text after the question mark is searched, so a file path that happens to contain the
// word does not count as having the option.
bool HasOption(const str& name, const char* option) {
    const int question = name.FindChar('?');
    return question >= 0 && name.Substr(question + 1).Find(option) >= 0;
}

bool IsPowerOfTwo(int value) {
    // Clearing the lowest set bit leaves nothing of a power of two: 64 & 63 is 0, while 96 & 95 is
    // 64.
    return value > 0 && (value & (value - 1)) == 0;
}

} // namespace

TTextureAtlasData::TTextureAtlasData() = default;
TTextureAtlasData::~TTextureAtlasData() = default;

void TTextureAtlasData::AddDone(int n, int below) {
    // The margin holds progress back from the total while work remains, since the step counts are
    // estimates. With a total of 10, a call with (2, 3) moves 6 to 8 but leaves 7 as it is.
    if (doneSteps.load() < totalSteps.load() - below) doneSteps.fetch_add(n);
}

bool TTextureAtlasData::Process() {
    TMutexLock lock(mutex);
    if (!BuildTextures()) {
        TraceLog("TTextureAtlasData::Process: Error! Aborting the build!");
        return false;
    }

    // An image larger than the largest page never finds a place: it stays where it is.
    const int maxSize = GetMaxTextureSize();
    std::vector<std::unique_ptr<TTextureImageInfo>> fitting;
    // An oversized entry stays behind in the old list and is destroyed when that list is replaced
    // below. LeaveUnpacked has to run first, because it settles the duplicates that still point at
    // the entry.
    for (auto& entry : entries) {
        if (entry->GetWidth() > maxSize || entry->GetHeight() > maxSize)
            LeaveUnpacked(*entry);
        else
            fitting.push_back(std::move(entry));
    }
    entries = std::move(fitting);

    // The loop ends because each successful round shortens the list: placed entries leave it, and
    // it is emptied when no page can be made or nothing fits.
    while (!entries.empty()) {
        if (!BuildPage() || Stopped()) {
            TraceLog("TTextureAtlasData::Process: Error! Aborting the build!");
            return false;
        }
        AddDone(2, 3);
    }

    // This comes after the pages because the frames are found through the proxies that PlaceEntry
    // registers.
    while (!animationQueue.empty()) {
        std::shared_ptr<TAtlasAnimation> animation = animationQueue.front();
        animationQueue.pop_front();
        animation->BuildFrameNames();
        // An animation that borrows its frames is passed to the manager for a deferred release;
        // any other is held here for as long as this data lives.
        if (animation->BorrowsFrames()) {
            if (TAssetManager* manager = PeekAssetManager())
                manager->DeferRelease(animation->GetAnimationAsset().shared_from_this());
        } else {
            keptAnimations.push_back(animation);
        }
        if (Stopped()) {
            TraceLog("TTextureAtlasData::Process: Error! Aborting the build!");
            return false;
        }
    }
    // Closes whatever gap the estimated steps and the margins of AddDone have left.
    doneSteps.store(totalSteps.load());
    return true;
}

bool TTextureAtlasData::BuildTextures() {
    while (!textureQueue.empty()) {
        std::shared_ptr<TTexture> texture = textureQueue.front();
        textureQueue.pop_front();
        // A texture whose load failed earlier is not tried again; it is logged below and dropped
        // from the build.
        if (texture->GetLoadState() == kNotLoaded)
            texture->SetLoadState(texture->DoLoad() ? kLoaded : kLoadFailed);
        if (texture->GetLoadState() != kLoaded) {
            TraceLog(str::Printf("TTextureAtlasData: [%s] did not load and is not packed",
                                 texture->GetSourceName().CStr()));
        } else {
            // The default rectangle stands for the whole image; PlaceEntry and KeepOwnTexture
            // recognise it by a right edge of 0.
            entries.push_back(std::make_unique<TTextureImageInfo>(texture->GetWidth(), texture->GetHeight(),
                                                                  texture->IsNoRotate(), texture, TRect(),
                                                                  texture->GetSourceName()));
        }
        if (Stopped()) {
            TraceLog("TTextureAtlasData::BuildTextures: Aborting the build!");
            return false;
        }
    }

    // The queue is only read here, because Process empties it later when it binds the frames.
    for (const std::shared_ptr<TAtlasAnimation>& animation : animationQueue) {
        TAsset& asset = animation->GetAnimationAsset();
        if (asset.GetLoadState() == kNotLoaded) asset.EnsureLoaded();
        const str name = animation->GetAnimationName();
        std::shared_ptr<TTexture> sheet = asset.GetLoadState() == kLoaded ? animation->GetSheet() : nullptr;
        if (!sheet) {
            TraceLog(
                str::Printf("TTextureAtlasData: animation [%s] did not load and is not packed", name.CStr()));
        } else {
            const int count = animation->GetSheetFrameCount();
            // AddFile counted the whole sheet as one image, so a sheet of 8 frames adds 7 steps
            // here.
            totalSteps.fetch_add(count - 1);
            const str base = StripAssetOptions(name);
            const bool noRotate = HasOption(name, "norotate");
            std::vector<TTextureImageInfo*> packed;
            for (int k = 0; k < count; ++k) {
                const TRect rect = animation->GetSheetFrameRect(k);
                auto entry = std::make_unique<TTextureImageInfo>(rect.right - rect.left,
                                                                 rect.bottom - rect.top, noRotate, sheet,
                                                                 rect, str::Printf("%s[%d]", base.CStr(), k));
                entry->Validate();
                // Frames cut from the same rectangle of this sheet are packed once. With
                // rectangles A, B, A, frame 2 becomes a duplicate of frame 0. The plain pointer
                // stays valid while entries move between lists, because only their unique_ptr
                // moves, not the object.
                auto same = std::find_if(packed.begin(), packed.end(), [&](const TTextureImageInfo* earlier) {
                    return earlier->sourceRect == entry->sourceRect;
                });
                if (same != packed.end()) {
                    duplicates.emplace_back(std::move(entry), *same);
                } else {
                    packed.push_back(entry.get());
                    entries.push_back(std::move(entry));
                }
            }
            // The entries hold their own references to the sheet, so its pixels remain available
            // until the last frame has been copied.
            if (!HasOption(name, "keepsurface")) {
                if (TAssetManager* manager = PeekAssetManager()) manager->DeferRelease(sheet);
                animation->DropSheet();
            }
        }
        AddDone(1, 2);
        if (Stopped()) {
            TraceLog("TTextureAtlasData::BuildTextures: Aborting the build (second loop)!");
            return false;
        }
    }
    return true;
}

bool TTextureAtlasData::BuildPage() {
    const int maxSize = GetMaxTextureSize();
    uint32_t area = 0;
    int largest = 0;
    for (const auto& entry : entries) {
        area += static_cast<uint32_t>(entry->GetWidth()) * static_cast<uint32_t>(entry->GetHeight());
        largest = std::max({largest, entry->GetWidth(), entry->GetHeight()});
    }
    // Starts from a square of the total area, but at least as wide as the longest side. Images of
    // 100x50 and 60x40 have an area of 7400 with a root of 86, so the width is 100, then 128 as
    // the next power of two, and the height becomes 7400 / 128 = 57.
    int width = std::max(largest, static_cast<int>(std::lround(std::sqrt(static_cast<double>(area)))));
    int height = width > 0 ? static_cast<int>(area / static_cast<uint32_t>(width)) : 0;
    if (!IsPowerOfTwo(width)) {
        int power = 2;
        while (power < width)
            power *= 2;
        width = power;
        height = static_cast<int>(area / static_cast<uint32_t>(width));
    }
    if (width > maxSize) width = height = maxSize;
    // The lower limit also keeps the growth below moving: 32 grows to 34, whereas a side of 8
    // would round back to 8.
    width = std::max(width, 32);
    height = std::max(height, 32);

    std::vector<TImageInfo*> records;
    int placed = 0;
    for (;;) {
        if (Stopped()) return false;
        // The list is rebuilt for each attempt because the packer reorders it.
        records.clear();
        for (const auto& entry : entries)
            records.push_back(entry.get());
        placed = RectPack(0, 0, width, height, records);
        // Once the height has reached the limit, the images without a place wait for the next
        // page.
        if (placed == static_cast<int>(records.size()) || height >= maxSize) break;
        // Growing the shorter side keeps the page near a square: 128x57 becomes 128x60, and
        // 128x128 becomes 136x128, so the width need not stay a power of two.
        if (width <= height)
            width = std::min(static_cast<int>(std::lround(width * kGrowth)), maxSize);
        else
            height = std::min(static_cast<int>(std::lround(height * kGrowth)), maxSize);
        // Undoes the turns of the failed attempt so that the next one starts with upright images.
        // Swapping makes (10, 20, 50, 30), 40 wide and 10 high, into (20, 10, 30, 50), 10 wide and
        // 40 high.
        for (const auto& entry : entries) {
            if (!entry->rotated) continue;
            std::swap(entry->left, entry->top);
            std::swap(entry->right, entry->bottom);
            entry->rotated = false;
        }
    }

    // The entry list in the packer's order: the placed entries first.
    std::unordered_map<TImageInfo*, std::unique_ptr<TTextureImageInfo>> owned;
    // The packer works on plain pointers, so this map leads from each one back to its owner.
    for (auto& entry : entries)
        owned.emplace(entry.get(), std::move(entry));
    entries.clear();
    std::vector<std::unique_ptr<TTextureImageInfo>> placedEntries;
    for (int i = 0; i < static_cast<int>(records.size()); ++i) {
        auto& target = i < placed ? placedEntries : entries;
        target.push_back(std::move(owned[records[i]]));
    }
    AddDone(1, 2);

    bool stopped = false;
    std::shared_ptr<TSurfaceTexture> page = CreatePage(width, height, stopped);
    if (!page) {
        // Only a stop fails the build. If the page cannot be created, the images fall back to
        // their own textures and the result is true, so Process still binds the animations.
        if (stopped) return false;
        TraceLog(str::Printf("TTextureAtlasData: could not create a %dx%d page; %d images are left unpacked",
                             width, height, static_cast<int>(placedEntries.size() + entries.size())));
        for (auto& entry : placedEntries)
            LeaveUnpacked(*entry);
        for (auto& entry : entries)
            LeaveUnpacked(*entry);
        entries.clear();
        return true;
    }
    {
        // Both lists grow under one lock so that an index always means the same page in each; the
        // copy stays null until CopyPage fills it.
        TMutexLock pagesLock(pagesMutex);
        pages.push_back(page);
        pageCopies.emplace_back();
    }
    // Images rarely cover a page completely, and the gaps must not show leftover pixels.
    page->Clear();

    for (auto& entry : placedEntries) {
        PlaceEntry(*entry, page);
        // PlaceEntry has already erased the duplicates pointing here, so the entry can go, and
        // with it its reference to the source image.
        entry.reset();
        AddDone(1, 1);
        if (Stopped()) return false;
    }
    // The copy is taken after the last image is placed; an earlier one would restore an incomplete
    // page.
    CopyPage(page, width, height);

    if (placed == 0) {
        // Cannot happen for images within the largest page; never build empty pages for ever.
        TraceLog(str::Printf("TTextureAtlasData: no image fits a %dx%d page; %d images are left unpacked",
                             width, height, static_cast<int>(entries.size())));
        for (auto& entry : entries)
            LeaveUnpacked(*entry);
        entries.clear();
    }
    return true;
}

std::shared_ptr<TSurfaceTexture> TTextureAtlasData::CreatePage(int width, int height, bool& stopped) {
    for (int attempt = 0; attempt < kPageAttempts; ++attempt) {
        if (auto page = TSurfaceTexture::CreateEmpty(width, height, true, TTextureKind::kPlain, true, true))
            return page;
        // The flag lets the caller tell a stop from running out of attempts, as both return null.
        if (Stopped()) {
            stopped = true;
            return nullptr;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return nullptr;
}

void TTextureAtlasData::PlaceEntry(TTextureImageInfo& entry, const std::shared_ptr<TSurfaceTexture>& page) {
    entry.Validate();
    const int width = entry.GetWidth();
    const int height = entry.GetHeight();
    TRect source = entry.sourceRect;
    // The entry's size is that of its place on the page, so a turned image needs the sides swapped
    // back: a 64x32 image placed as 32x64 is read from (0, 0, 64, 32).
    if (source.right == 0) source = entry.rotated ? TRect(0, 0, height, width) : TRect(0, 0, width, height);
    if (entry.source) {
        if (entry.rotated) {
            TMutexLock lock(GetTextureHost()->GetRendererMutex());
            CopyPixelsRotated(entry.left, entry.top, page, source, entry.source);
        } else {
            entry.source->CopyTo(entry.left, entry.top, &source, page);
        }
    }

    const TRect placement(entry.left, entry.top, entry.right, entry.bottom);
    // The options that AddFile added for loading are taken off, so the proxy is found under the
    // name the rest of the program uses.
    if (auto proxy = TProxyTexture::Create(RemoveAssetOptions(entry.name, "slow,proxyload"), page, placement,
                                           entry.rotated))
        proxies.push_back(proxy);
    // Each duplicate gets a proxy of its own for the same place on the page. Erasing it here
    // matters, because its pointer would dangle once BuildPage destroys the entry.
    for (auto it = duplicates.begin(); it != duplicates.end();) {
        if (it->second != &entry) {
            ++it;
            continue;
        }
        if (auto proxy = TProxyTexture::Create(RemoveAssetOptions(it->first->name, "slow,proxyload"), page,
                                               placement, entry.rotated))
            proxies.push_back(proxy);
        it = duplicates.erase(it);
    }
}

void TTextureAtlasData::CopyPage(const std::shared_ptr<TSurfaceTexture>& page, int width, int height) {
    uint32_t* pixels = nullptr;
    int pitch = 0;
    if (!page->Lock(pixels, pitch, TTexture::kLockReadOnly)) {
        TraceLog("TTextureAtlasData: could not read a page back; it is not restored after a device reset");
        return;
    }
    auto copy = std::make_shared<std::vector<uint32_t>>(static_cast<size_t>(width) * height);
    // Rows are copied one by one because the surface's pitch may exceed the width, while the copy
    // has no gaps. With width 100 and pitch 128, row 2 is read at 256 and stored at 200.
    for (int y = 0; y < height; ++y)
        std::memcpy(copy->data() + static_cast<size_t>(y) * width, pixels + static_cast<size_t>(y) * pitch,
                    static_cast<size_t>(width) * 4);
    page->Unlock();
    TMutexLock pagesLock(pagesMutex);
    // The last slot belongs to this page, since BuildPage appended both just before. The pixels
    // were copied without the lock, which is held only for this assignment.
    pageCopies.back() = std::move(copy);
}

void TTextureAtlasData::LeaveUnpacked(TTextureImageInfo& entry) {
    TraceLog(
        str::Printf("TTextureAtlasData: [%s] (%dx%d) does not fit on an atlas page; it is drawn from its own "
                    "texture",
                    entry.name.CStr(), entry.GetWidth(), entry.GetHeight()));
    KeepOwnTexture(entry);
    // The duplicates share the entry's fate and must leave the list before the caller destroys it.
    for (auto it = duplicates.begin(); it != duplicates.end();) {
        if (it->second != &entry) {
            ++it;
            continue;
        }
        KeepOwnTexture(*it->first);
        it = duplicates.erase(it);
    }
}

void TTextureAtlasData::KeepOwnTexture(const TTextureImageInfo& image) {
    if (!image.source) return;
    // The same image without the options that kept it in system memory for the atlas.
    const str ownName = RemoveAssetOptions(image.source->GetSourceName(), "slow,proxyload");
    std::shared_ptr<TTexture> own = ownName.IsEmpty() ? nullptr : TTexture::Get(ownName);
    if (!own) return;
    ownTextures.push_back(own);
    // A whole image is already cached under its own name. A frame needs a proxy that shows its
    // part of the sheet, upright, under the frame's name.
    if (image.sourceRect.right == 0) return;
    if (auto proxy = TProxyTexture::Create(RemoveAssetOptions(image.name, "slow,proxyload"), own,
                                           image.sourceRect, false))
        ownTextures.push_back(proxy);
}

// A 3x2 source copied to (0, 0) fills an area 2 wide and 3 high: source pixel (0, 0) lands on (0,
// 2), (2, 0) on (0, 0) and (2, 1) on (1, 0). Rectangles that reach past an image are cut down and
// logged.
void TTextureAtlasData::CopyPixelsRotated(int x, int y, const std::shared_ptr<TTexture>& destination,
                                          const TRect& rect, const std::shared_ptr<TTexture>& source) {
    if (!destination || !source) return;
    const int sourceWidth = source->GetWidth();
    const int sourceHeight = source->GetHeight();
    const int destinationWidth = destination->GetWidth();
    const int destinationHeight = destination->GetHeight();
    uint32_t* from = nullptr;
    int fromPitch = 0;
    if (!source->Lock(from, fromPitch, TTexture::kLockReadOnly)) return;

    const int l = rect.left;
    const int t = rect.top;
    int w = rect.right - l;
    int h = rect.bottom - t;
    if (rect.right > sourceWidth) {
        TraceLog(str::Printf("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]",
                             source->GetSourceName().CStr()));
        w = sourceWidth - l;
    }
    if (rect.bottom > sourceHeight) {
        TraceLog(str::Printf("TTextureAtlasData::CopyPixelsRotated given bad source rect. [%s]",
                             source->GetSourceName().CStr()));
        h = sourceHeight - t;
    }
    // After the turn the source width runs down the destination, so it is checked against the
    // height: with y = 10, w = 60 and a height of 64, w becomes 54.
    if (y + w > destinationHeight) {
        TraceLog(str::Printf("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]",
                             source->GetSourceName().CStr()));
        w = destinationHeight - y;
    }
    if (x + h > destinationWidth) {
        TraceLog(str::Printf("TTextureAtlasData::CopyPixelsRotated given bad dest rect. [%s]",
                             source->GetSourceName().CStr()));
        h = destinationWidth - x;
    }
    // Negative corners would read or write outside both images.
    if (l < 0 || t < 0 || x < 0 || y < 0 || w <= 0 || h <= 0) {
        // The source has been locked since the start, so this early exit must release it too.
        source->Unlock();
        return;
    }

    uint32_t* to = nullptr;
    int toPitch = 0;
    if (destination->Lock(to, toPitch, TTexture::kLockReadWrite)) {
        for (int i = 0; i < h; ++i) {
            const uint32_t* row = from + static_cast<size_t>(t + i) * fromPitch + l;
            // Each source row becomes a destination column, filled from the bottom up.
            for (int k = 0; k < w; ++k)
                to[static_cast<size_t>(y + w - 1 - k) * toPitch + x + i] = row[k];
        }
        destination->Unlock();
    }
    source->Unlock();
}

void TTextureAtlasData::ReleaseResources() {
    std::vector<std::shared_ptr<TSurfaceTexture>> current;
    {
        // Only the list is copied under the lock. The shared pointers keep the pages alive while
        // they are released outside it, so a build can go on adding pages.
        TMutexLock pagesLock(pagesMutex);
        current = pages;
    }
    for (const auto& page : current)
        page->ReleaseResources();
}

void TTextureAtlasData::RestoreResources() {
    std::vector<std::shared_ptr<TSurfaceTexture>> current;
    std::vector<std::shared_ptr<const std::vector<uint32_t>>> copies;
    {
        // Both lists are copied under the same lock, so they have equal length and matching
        // indices.
        TMutexLock pagesLock(pagesMutex);
        current = pages;
        copies = pageCopies;
    }
    for (size_t i = 0; i < current.size(); ++i) {
        const std::shared_ptr<TSurfaceTexture>& page = current[i];
        page->RestoreResources();
        // A page has no copy while it is still being filled or when it could not be read back; it
        // is restored but not refilled.
        if (!copies[i]) continue;
        const std::vector<uint32_t>& copy = *copies[i];
        const int width = page->GetWidth();
        const int height = page->GetHeight();
        // The row copies below rely on the copy having exactly the page's size. A page that fails
        // this or the lock is skipped, and the others are still refilled.
        if (copy.size() != static_cast<size_t>(width) * height) continue;
        uint32_t* pixels = nullptr;
        int pitch = 0;
        if (!page->Lock(pixels, pitch, TTexture::kLockWriteOnly)) continue;
        for (int y = 0; y < height; ++y)
            std::memcpy(pixels + static_cast<size_t>(y) * pitch, copy.data() + static_cast<size_t>(y) * width,
                        static_cast<size_t>(width) * 4);
        page->Unlock();
    }
}

} // namespace TS50
