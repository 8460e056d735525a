/*
 * Gives atlas tests a running engine whose images and animations are generated by the test itself.
 * StartEngine mounts the folders, starts the renderer, creates the asset manager and binds an
 * animation finder to the engine services; a test must call it before adding content. WriteImage
 * and AddAnimation fill two maps, one with the pixels to compare against and one that the finder
 * searches when an animation is asked for by name. FindProxy then fetches the resulting proxies,
 * and TearDown takes the engine apart from the finder down to the renderer.
 */
#pragma once

#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/base/TEngineServices.h"
#include "core/base/TRect.h"
#include "core/files/FilePaths.h"
#include "core/render/TAtlasAnimation.h"
#include "core/render/TAtlasAnimationSource.h"
#include "core/render/TDxTextureData.h"
#include "core/render/TGfxDevice.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TRenderer.h"
#include "core/render/TRendererImpl.h"
#include "core/render/TTexture.h"
#include "core/render/TTextureAtlas.h"
#include "core/system/Settings.h"
#include "core/system/TThread.h"
#include "tests/support/TRendererRig.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace TS50::testing {

// An opaque picture whose pixels all differ, so that a turned or shifted copy shows.
inline std::vector<uint32_t> Picture(int width, int height, uint32_t seed) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            // Unsigned products wrap on overflow, which is harmless here. The seed is mixed in so
            // that two images of the same size do not come out alike.
            uint32_t v = (static_cast<uint32_t>(x) * 73856093u) ^ (static_cast<uint32_t>(y) * 19349663u) ^
                         (seed * 83492791u);
            // Folds high bits into the 24 bits that are kept. With seed 0 the pixel at (1, 0)
            // starts as 0x0466F45D, becomes 0x0466D76A and is stored as 0xFF66D76A.
            v ^= v >> 13;
            pixels.push_back(0xFF000000u | (v & 0xFFFFFFu));
        }
    return pixels;
}

// An animation made of rectangles of one sheet image, found by the atlas through the finder.
class FakeAnimation : public TAsset, public TAtlasAnimation {
public:
    FakeAnimation(const str& name, const str& sheetName, std::vector<TRect> frames)
        : name(name), sheetName(sheetName), frames(std::move(frames)) {}

    // A sheet that is not found, or one that reports no width, makes the load fail.
    bool DoLoad() override {
        sheet = TTexture::Get(sheetName);
        return sheet && sheet->GetWidth() > 0;
    }
    TAsset& GetAnimationAsset() override { return *this; }
    str GetAnimationName() override { return name; }
    int GetSheetFrameCount() override { return static_cast<int>(frames.size()); }
    // An index outside the list gives a default rectangle instead of reading past the vector.
    TRect GetSheetFrameRect(int index) override {
        return index >= 0 && index < GetSheetFrameCount() ? frames[index] : TRect();
    }
    void SetAtlasLink(const std::shared_ptr<TAsset>& atlas) override { atlasLink = atlas; }
    std::shared_ptr<TTexture> GetSheet() override { return sheet; }
    void DropSheet() override { sheet.reset(); }
    bool BorrowsFrames() override { return borrows; }
    // Options are stripped first, so "user:spin.xml?slow" still yields "user:spin.xml[0]". A name
    // that is not found is pushed as whatever Find returned, which keeps positions in
    // frameTextures equal to frame indices.
    void BuildFrameNames() override {
        for (int k = 0; k < GetSheetFrameCount(); ++k)
            frameTextures.push_back(TTexture::Find(str::Printf("%s[%d]", StripAssetOptions(name).CStr(), k)));
    }

    str name;
    str sheetName;
    std::vector<TRect> frames;
    std::shared_ptr<TTexture> sheet;
    std::vector<std::shared_ptr<TTexture>> frameTextures;
    // Weak, so the animation does not keep its atlas alive.
    std::weak_ptr<TAsset> atlasLink;
    // The class only reports this flag; it is left to the test to set.
    bool borrows = false;
};

// A renderer over the given device (800 x 600), image files in a fresh user folder, a trace log,
// an asset manager and, when asked, its loader thread.
class AtlasTest : public ::testing::Test {
protected:
    void StartEngine(const std::shared_ptr<TGfxDevice>& device, bool loader) {
        RegisterCurrentThread(); // the test runs as the engine's main thread
        folder.MountEngineFolders();
        ClearFileIndex(); // found names are remembered: each case starts from nothing
        ClearSettings();
        renderer = rig.Start(device, 800, 600);
        ASSERT_NE(renderer, nullptr);
        manager = std::make_unique<TAssetManager>();
        if (loader) manager->Service();
        // The services are given the address of a member of this fixture, so the binding must be
        // undone before the fixture is destroyed.
        TEngineServices::Get().atlasAnimations.Bind(&animationSource);
    }

    // The finder is unbound before the map it searches is emptied. The animations hold sheet
    // textures, so they are released while the manager and the renderer still exist, and the
    // manager goes before the renderer it works with.
    void TearDown() override {
        TEngineServices::Get().atlasAnimations.Unbind(&animationSource);
        animations.clear();
        manager.reset();
        rig.Stop();
        ClearSettings();
    }

    std::string LogText() const { return traceLog.Text(); }

    // Writes an image file "user:<name>" and remembers its pixels.
    void WriteImage(const std::string& name, int width, int height, uint32_t seed) {
        // The map key is the plain name, while the file is written under "user:". A failed save
        // returns from this helper before the entry is made; the calling test goes on.
        std::vector<uint32_t> pixels = Picture(width, height, seed);
        ASSERT_TRUE(SavePng(str(("user:" + name).c_str()), width, height, width * 4,
                            reinterpret_cast<const unsigned char*>(pixels.data())));
        images[name] = {width, height, pixels};
    }

    // An animation "user:<name>" over the sheet image "user:<sheet>".
    std::shared_ptr<FakeAnimation> AddAnimation(const std::string& name, const std::string& sheet,
                                                std::vector<TRect> frames) {
        // The sheet is requested with the "?slow" option, but the map key carries no option,
        // because the finder strips options before it searches.
        auto animation = std::make_shared<FakeAnimation>(
            str(("user:" + name).c_str()), str(("user:" + sheet + "?slow").c_str()), std::move(frames));
        animations["user:" + name] = animation;
        return animation;
    }

    // Answers null both for an unknown name and for a texture that is not a proxy; the type tag
    // check is what makes the static cast valid.
    static std::shared_ptr<TProxyTexture> FindProxy(const std::string& name) {
        auto texture = TTexture::Find(str(name.c_str()));
        if (!texture || !texture->IsA(&TProxyTexture::GetTypeTag)) return nullptr;
        return std::static_pointer_cast<TProxyTexture>(texture);
    }

    struct Image {
        int width = 0;
        int height = 0;
        std::vector<uint32_t> pixels;
    };

    // The trace log is placed inside this folder, so the folder must be declared first. Members
    // are destroyed in reverse order, which ends the log before its folder.
    support::TTestFolder folder{"atlas"};
    support::TTraceLogCapture traceLog{folder / "log"};
    support::TRendererRig rig;
    // Set from rig.Start and not owned here; it must not be used once the rig has stopped.
    TRenderer* renderer = nullptr;
    std::unique_ptr<TAssetManager> manager;
    std::map<std::string, std::shared_ptr<FakeAnimation>> animations;
    // Finds the animations the test added, by name without options.
    struct AnimationSource : TAtlasAnimationSource {
        explicit AnimationSource(AtlasTest& test) : test(test) {}
        std::shared_ptr<TAtlasAnimation> FindAnimation(const str& name) override {
            auto it = test.animations.find(StripAssetOptions(name).CStr());
            if (it == test.animations.end()) return nullptr;
            // The animation takes on the name it was asked for, options included, so
            // GetAnimationName answers with exactly that. The same object is handed out on each
            // request.
            it->second->name = name;
            return it->second;
        }
        // The map is read at lookup time through this reference, so animations added after
        // StartEngine are found too.
        AtlasTest& test;
    } animationSource{*this};
    std::map<std::string, Image> images;
};

} // namespace TS50::testing
