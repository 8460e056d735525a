#pragma once

#include "core/base/TMutex.h"
#include "core/base/TRect.h"
#include "core/render/TTextureImageInfo.h"

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <utility>
#include <vector>

namespace TS50 {

class TAtlasAnimation;
class TProxyTexture;
class TSurfaceTexture;
class TTexture;

// Everything an atlas gathers and builds: the queued images, the page textures, a copy of every
// page's pixels for restores, the proxies that stand for the packed images, and the progress.
class TTextureAtlasData {
public:
    TTextureAtlasData();
    ~TTextureAtlasData();
    TTextureAtlasData(const TTextureAtlasData&) = delete;
    TTextureAtlasData& operator=(const TTextureAtlasData&) = delete;

    // The build: entries from the queues, pages until every entry has a place, then the
    // animations bound to their frames' proxies. False when the loader was asked to stop.
    bool Process();
    // Turns the queued textures and animation frames into entries. False when stopped.
    bool BuildTextures();
    // Copies the source rectangle (l, t, r, b) turned a quarter counter-clockwise into the
    // destination at (x, y): source pixel (l + k, t + i) lands on (x + i, y + w - 1 - k).
    static void CopyPixelsRotated(int x, int y, const std::shared_ptr<TTexture>& destination,
                                  const TRect& rect, const std::shared_ptr<TTexture>& source);

    void ReleaseResources();
    // Restores the pages and refills them from their copies.
    void RestoreResources();

    std::deque<std::shared_ptr<TTexture>> textureQueue;
    std::deque<std::shared_ptr<TAtlasAnimation>> animationQueue;
    std::vector<std::shared_ptr<TAtlasAnimation>> keptAnimations;
    std::vector<std::shared_ptr<TTexture>> proxies;
    // Images that no page can hold, kept drawable from their own textures.
    std::vector<std::shared_ptr<TTexture>> ownTextures;
    std::vector<std::unique_ptr<TTextureImageInfo>> entries;
    // (duplicate, the entry whose pixels it shares)
    std::vector<std::pair<std::unique_ptr<TTextureImageInfo>, TTextureImageInfo*>> duplicates;
    // Pages and their copies may be read by a device reset while a build adds to them: both lists
    // change only under pagesMutex, which is held for nothing else.
    std::vector<std::shared_ptr<TSurfaceTexture>> pages;
    std::vector<std::shared_ptr<const std::vector<uint32_t>>>
        pageCopies; // one per page, null when not copied
    TMutex pagesMutex;
    TMutex mutex; // held for the whole build

    // Read by other threads while the build runs.
    std::atomic<int> totalSteps{0};
    std::atomic<int> doneSteps{0};
    std::atomic<bool> closed{false};

private:
    // One page for as many entries as fit; false when stopped.
    bool BuildPage();
    std::shared_ptr<TSurfaceTexture> CreatePage(int width, int height, bool& stopped);
    void PlaceEntry(TTextureImageInfo& entry, const std::shared_ptr<TSurfaceTexture>& page);
    void CopyPage(const std::shared_ptr<TSurfaceTexture>& page, int width, int height);
    // Gives up on an entry (and its duplicates): logged, and its image drawn from its own texture.
    void LeaveUnpacked(TTextureImageInfo& entry);
    void KeepOwnTexture(const TTextureImageInfo& image);
    // done += n while done < total - below
    void AddDone(int n, int below);
};

} // namespace TS50
