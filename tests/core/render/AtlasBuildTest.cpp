// Atlas builds on the recording device: page sizes and places, pixels in the pages (read from the
// storage's memory copy), animations with repeated frames, progress, and the images no page takes.
#include "AtlasTestSupport.h"

#include "core/render/TSurfaceTexture.h"
#include "core/render/TTextureAtlasData.h"
#include "core/render/TTextureImageInfo.h"
#include "core/system/TLoader.h"
#include "platform/record/TRecordingDevice.h"
#include "tests/support/TexturePixels.h"

#include <cinttypes>

using namespace TS50;
using namespace TS50::testing;

namespace {

// A device on which no texture in video memory can be made; system-memory ones still can.
class NoVideoMemoryDevice : public TRecordingDevice {
public:
    // The 800 x 600 size matches the device the other atlas tests run on, so the only difference
    // between the two is the refused pool.
    NoVideoMemoryDevice() : TRecordingDevice(800, 600) {}
    TGfxResult CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                             uint32_t format, uint32_t pool, std::shared_ptr<TGfxTexture>& texture) override {
        // Only the managed pool is refused, and with an error code rather than a crash or a null
        // texture, so callers take their ordinary failure path. Requests for other pools reach the
        // recording device unchanged.
        if (pool == Gfx::POOL_MANAGED) return Gfx::ERR_OUTOFVIDEOMEMORY;
        return TRecordingDevice::CreateTexture(width, height, levels, usage, format, pool, texture);
    }
};

// Compares what a build put in its pages with the images the tests wrote. The pixel helpers use
// ASSERT, which leaves only the helper: a calling test goes on after such a failure.
class AtlasBuildTest : public AtlasTest {
protected:
    void SetUp() override { StartEngine(std::make_shared<TRecordingDevice>(800, 600), true); }

    static std::vector<uint32_t> ReadPage(TTexture& page) { return support::ReadTexturePixels(page); }

    // The proxy's place in its page holds the image's rectangle, turned when the proxy says so.
    void ExpectPagePixels(TProxyTexture& proxy, const Image& image, const TRect& source) {
        // A proxy reports the size of the image as it is drawn, turned or not. Only its rectangle
        // in the page has the sides swapped.
        ASSERT_EQ(proxy.GetWidth(), source.right - source.left);
        ASSERT_EQ(proxy.GetHeight(), source.bottom - source.top);
        TTexture& page = *proxy.GetSource();
        const std::vector<uint32_t> pixels = ReadPage(page);
        ASSERT_FALSE(pixels.empty());
        const TRect& at = proxy.GetRect();
        const int w = proxy.GetWidth();
        // Mismatches are counted and reported once, so a misplaced image gives one failure instead
        // of one for each pixel.
        int wrong = 0;
        for (int py = at.top; py < at.bottom; ++py)
            for (int px = at.left; px < at.right; ++px) {
                int sx = px - at.left, sy = py - at.top;
                // A turned image lies a quarter turn counterclockwise. For a 20 x 50 image, the
                // place's top left pixel holds source pixel (19, 0), the image's top right corner,
                // and the place's bottom left pixel holds (0, 0).
                if (proxy.IsRotated()) {
                    sx = w - 1 - (py - at.top);
                    sy = px - at.left;
                }
                // The source rectangle is an offset into the whole image, whose rows are
                // image.width long. Pixel (3, 1) of a frame starting at x = 20 in a sheet 40 wide
                // is index 1 * 40 + 20 + 3 = 63.
                const uint32_t expected = image.pixels[(source.top + sy) * image.width + source.left + sx];
                if (pixels[py * page.GetWidth() + px] != expected) ++wrong;
            }
        EXPECT_EQ(wrong, 0) << proxy.GetSourceName().CStr();
    }

    // For a file packed whole: the same name, without "user:", finds the expected pixels in
    // images, so the file must have been written under it before.
    void ExpectPagePixels(const std::string& name) {
        auto proxy = FindProxy("user:" + name);
        ASSERT_TRUE(proxy) << name;
        const Image& image = images[name];
        ExpectPagePixels(*proxy, image, TRect(0, 0, image.width, image.height));
    }
};

TEST_F(AtlasBuildTest, PagesTakeTheSmallestSizeThatHoldsTheImages) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> sizes;
        int pageWidth, pageHeight;
        std::vector<TRect> places; // in the order the images were added; empty: not checked
    };
    // Two 32 x 32 images would just fill a 64 x 32 page if they could touch. With a free row
    // between them a stack takes 32 + 1 + 32 = 65 rows, which no longer fits in 64.
    const std::vector<Case> cases = {
        {"one image grows the height", {{100, 60}}, 128, 61, {TRect(0, 0, 100, 60)}},
        {"the gap row needs room", {{32, 32}, {32, 32}}, 64, 67, {}},
        {"a tall image lies turned", {{50, 20}, {20, 50}}, 64, 42, {}},
    };
    // Runs on across the cases, so no file name is used twice: the cases get case0, then case1 and
    // case2, then case3 and case4. The checks after the loop rely on these numbers.
    int serial = 0;
    std::vector<std::shared_ptr<TTextureAtlas>> atlases; // the proxies live as long as their atlas
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto atlas = TTextureAtlas::Create("");
        atlases.push_back(atlas);
        std::vector<std::string> names;
        for (auto [w, h] : c.sizes) {
            names.push_back("case" + std::to_string(serial++) + ".png");
            WriteImage(names.back(), w, h, static_cast<uint32_t>(serial));
            atlas->AddFile(str(("user:" + names.back()).c_str()));
        }
        // The state and the pages are read straight away, so the build has to be finished when
        // this call returns.
        atlas->Close(true);
        ASSERT_EQ(atlas->GetLoadState(), kLoaded);
        ASSERT_EQ(atlas->GetData().pages.size(), 1u);
        EXPECT_EQ(atlas->GetData().pages[0]->GetWidth(), c.pageWidth);
        EXPECT_EQ(atlas->GetData().pages[0]->GetHeight(), c.pageHeight);
        std::vector<TRect> places;
        for (size_t i = 0; i < names.size(); ++i) {
            auto proxy = FindProxy("user:" + names[i]);
            ASSERT_TRUE(proxy);
            EXPECT_EQ(proxy->GetSource(), atlas->GetData().pages[0]);
            places.push_back(proxy->GetRect());
            ExpectPagePixels(names[i]);
        }
        if (!c.places.empty()) EXPECT_EQ(places, c.places);
    }
    // Two squares stack with one empty row between them; the turned image lies 50 wide.
    EXPECT_EQ(FindProxy("user:case1.png")->GetRect().top + FindProxy("user:case2.png")->GetRect().top, 33);
    // The 50 x 20 image stays upright and the 20 x 50 one is turned to match it. Stacked with the
    // gap they take 20 + 1 + 20 = 41 of the page's 42 rows.
    EXPECT_FALSE(FindProxy("user:case3.png")->IsRotated());
    EXPECT_TRUE(FindProxy("user:case4.png")->IsRotated());
    EXPECT_EQ(FindProxy("user:case4.png")->GetRect().right - FindProxy("user:case4.png")->GetRect().left, 50);
}

TEST_F(AtlasBuildTest, RepeatedAnimationFramesShareOnePlace) {
    WriteImage("sheet.png", 40, 10, 7);
    // Frames a and b have the same size but different places in the sheet, so sharing a place has
    // to depend on the source rectangle and not on the size alone.
    const TRect a(0, 0, 10, 10), b(10, 0, 20, 10), c(20, 0, 40, 10);
    auto animation = AddAnimation("walk.xml", "sheet.png", {a, b, c, a, b, b});
    auto atlas = TTextureAtlas::Create("walker");
    atlas->AddFile("user:walk.xml");
    atlas->Close(true);
    ASSERT_EQ(atlas->GetLoadState(), kLoaded);

    const TRect frames[] = {a, b, c, a, b, b};
    std::vector<std::shared_ptr<TProxyTexture>> proxies;
    // Each frame is found under the animation's name with its index in brackets, repeated frames
    // included.
    for (int k = 0; k < 6; ++k) {
        auto proxy = FindProxy("user:walk.xml[" + std::to_string(k) + "]");
        ASSERT_TRUE(proxy) << k;
        ExpectPagePixels(*proxy, images["sheet.png"], frames[k]);
        EXPECT_EQ(animation->frameTextures.at(k), proxy) << "frames are bound to the proxies";
        proxies.push_back(proxy);
    }
    // Frame 3 repeats frame 0, and frame 5 repeats frame 1. Frame 1 must still differ from frame
    // 0, or a build that put all frames in one place would pass the two checks above it.
    EXPECT_EQ(proxies[3]->GetRect(), proxies[0]->GetRect());
    EXPECT_EQ(proxies[5]->GetRect(), proxies[1]->GetRect());
    EXPECT_NE(proxies[1]->GetRect(), proxies[0]->GetRect());
    // Only the place is shared: six frames give six proxies, though there are just three different
    // rectangles.
    EXPECT_EQ(atlas->GetData().proxies.size(), 6u);
    EXPECT_TRUE(animation->sheet) << "atlas animations are added with \"keepsurface\"";
}

TEST_F(AtlasBuildTest, AnimationOptionsDecideTurningAndWhatIsKept) {
    WriteImage("tall.png", 10, 30, 9);
    auto upright = AddAnimation("upright.xml", "tall.png", {TRect(0, 0, 10, 30)});
    auto turned = AddAnimation("turned.xml", "tall.png", {TRect(0, 0, 10, 30)});
    auto borrower = AddAnimation("borrower.xml", "tall.png", {TRect(0, 0, 10, 30)});
    // The option is read from the name's query part, while the proxy is still looked up without
    // it, as "user:upright.xml[0]".
    upright->name = "user:upright.xml?norotate";
    borrower->borrows = true;
    // Queued directly, without the options that adding a file gives: the sheet is not asked to stay.
    auto atlas = TTextureAtlas::Create("");
    TTextureAtlasData& data = atlas->GetData();
    for (const auto& animation : {upright, turned, borrower})
        data.animationQueue.push_back(animation);
    // Runs the build on this thread, without closing the atlas, so the queue filled by hand is all
    // it works on.
    ASSERT_TRUE(data.Process());

    ASSERT_TRUE(FindProxy("user:upright.xml[0]"));
    ASSERT_TRUE(FindProxy("user:turned.xml[0]"));
    // Both animations show the same 10 x 30 rectangle, so the option in the name is the only thing
    // that can make one stay upright and the other lie turned.
    EXPECT_FALSE(FindProxy("user:upright.xml[0]")->IsRotated());
    EXPECT_TRUE(FindProxy("user:turned.xml[0]")->IsRotated());
    ExpectPagePixels(*FindProxy("user:upright.xml[0]"), images["tall.png"], TRect(0, 0, 10, 30));
    ExpectPagePixels(*FindProxy("user:turned.xml[0]"), images["tall.png"], TRect(0, 0, 10, 30));
    for (const auto& animation : {upright, turned, borrower})
        EXPECT_FALSE(animation->sheet);
    // The borrowing animation is built like the others but is not kept. The two kept ones stand in
    // the order they were queued.
    ASSERT_EQ(data.keptAnimations.size(), 2u);
    EXPECT_EQ(data.keptAnimations[0], upright);
    EXPECT_EQ(data.keptAnimations[1], turned);
}

TEST_F(AtlasBuildTest, ClosingTwiceBuildsOnceAndProgressEndsAtOne) {
    WriteImage("a.png", 20, 20, 1);
    WriteImage("b.png", 30, 10, 2);
    auto atlas = TTextureAtlas::Create("");
    atlas->AddFile("user:a.png");
    atlas->AddFile("user:b.png");
    // A file that does not exist must neither fail the build nor hold the progress below one.
    atlas->AddFile("user:missing.png");
    EXPECT_EQ(atlas->GetProgress(), 0.0f);
    atlas->Close(true);
    ASSERT_EQ(atlas->GetLoadState(), kLoaded);
    EXPECT_EQ(atlas->GetProgress(), 1.0f);
    // Holding this proxy keeps its address in use, so the comparison after the second close cannot
    // be met by a new proxy made at the same address.
    auto proxy = FindProxy("user:a.png");
    atlas->Close(true);
    EXPECT_EQ(atlas->GetData().pages.size(), 1u);
    EXPECT_EQ(FindProxy("user:a.png"), proxy);
    EXPECT_EQ(TTexture::Find("user:missing.png"), nullptr);
    // Files added after the close would race the build: they are refused.
    WriteImage("late.png", 8, 8, 3);
    atlas->AddFile("user:late.png");
    // The build has emptied the queue by now, so anything found here could only be the late file.
    EXPECT_TRUE(atlas->GetData().textureQueue.empty());
    EXPECT_NE(LogText().find("TTextureAtlas::AddFile: [user:late.png] ignored, the atlas is already closed"),
              std::string::npos);
}

TEST_F(AtlasBuildTest, GeneratedNameLastsAsLongAsTheAtlas) {
    auto atlas = TTextureAtlas::Create("");
    // An atlas created without a name is registered under its own address in hexadecimal. The name
    // has to be composed before the reset, while the pointer is still there to read.
    const str name = str::Printf("atlas:%" PRIxPTR, reinterpret_cast<uintptr_t>(atlas.get()));
    EXPECT_EQ(manager->FindAsset(name), atlas);
    // This was the last owner: the manager finds the atlas but does not keep it alive.
    atlas.reset();
    EXPECT_EQ(manager->FindAsset(name), nullptr);
}

TEST_F(AtlasBuildTest, AnImageLargerThanAnyPageIsDrawnFromItsOwnTexture) {
    // The message checked below gives the width as 2100, so the largest texture here is 2048 wide.
    // The image is only 4 high, so it is the width alone that rules out a page.
    WriteImage("wide.png", GetMaxTextureSize() + 52, 4, 3);
    WriteImage("small.png", 10, 12, 4);
    auto atlas = TTextureAtlas::Create("");
    atlas->AddFile("user:wide.png");
    atlas->AddFile("user:small.png");
    atlas->Close(true); // returns: the build does not wait for a page that could hold it
    ASSERT_EQ(atlas->GetLoadState(), kLoaded);
    EXPECT_EQ(atlas->GetData().pages.size(), 1u);
    ExpectPagePixels("small.png");
    // The image answers to its plain name, although the log line shows it with the options the
    // atlas loaded it under.
    auto own = TTexture::Find("user:wide.png");
    ASSERT_TRUE(own);
    EXPECT_TRUE(own->IsA(&TSurfaceTexture::GetTypeTag));
    EXPECT_NE(
        LogText().find("TTextureAtlasData: [user:wide.png?proxyload,slow] (2100x4) does not fit on an atlas "
                       "page; it is drawn from its own texture"),
        std::string::npos)
        << LogText();
}

TEST_F(AtlasBuildTest, StoppingTheLoaderAbortsTheBuild) {
    WriteImage("a.png", 20, 20, 1);
    auto atlas = TTextureAtlas::Create("");
    atlas->AddFile("user:a.png");
    // The texture's own queued load (its name with the atlas's options, sorted) finishes first:
    // this build runs on the test's thread.
    auto source = TTexture::Find("user:a.png?proxyload,slow");
    ASSERT_TRUE(source);
    if (source->GetLoadState() == kNotLoaded) source->EnsureLoaded();
    // The stop must be requested before the build starts, since Process runs on this same thread
    // and returns only when it is done.
    TLoader::PeekInstance()->RequestStop();
    EXPECT_FALSE(atlas->GetData().Process());
    EXPECT_NE(LogText().find("TTextureAtlasData::BuildTextures: Aborting the build!"), std::string::npos);
    EXPECT_NE(LogText().find("TTextureAtlasData::Process: Error! Aborting the build!"), std::string::npos);
    // An aborted build leaves no proxy behind under the image's name.
    EXPECT_EQ(FindProxy("user:a.png"), nullptr);
}

TEST_F(AtlasBuildTest, SourceRectanglesAreClampedToTheSource) {
    auto source = TTexture::CreateEmpty(10, 10, true, TTextureKind::kPlain);
    // The size 14 x 5 is that of the rectangle before clamping: 12 + 2 wide and 8 - 3 high.
    TTextureImageInfo info(14, 5, false, source, TRect(-2, 3, 12, 8), "frame[1]");
    info.Validate();
    // Left goes from -2 to 0 and right from 12 to 10, the source's width. Top and bottom already
    // lie inside and stay.
    EXPECT_EQ(info.sourceRect, TRect(0, 3, 10, 8));
    // The message shows the rectangle as it was given, not the clamped one.
    EXPECT_NE(LogText().find("Bad TTextureInfo [frame[1]] sourceRect[-2,3][12,8] sourceTexture 10,10"),
              std::string::npos);
}

class AtlasWithoutPagesTest : public AtlasBuildTest {
protected:
    // Replaces the base set-up instead of calling it, because the engine is started with its
    // device and that one would bring the ordinary device.
    void SetUp() override { StartEngine(std::make_shared<NoVideoMemoryDevice>(), true); }
};

TEST_F(AtlasWithoutPagesTest, APageThatCannotBeCreatedLeavesTheImagesUnpacked) {
    WriteImage("a.png", 20, 20, 1);
    WriteImage("b.png", 16, 8, 2);
    auto atlas = TTextureAtlas::Create("");
    atlas->AddFile("user:a.png");
    atlas->AddFile("user:b.png");
    atlas->Close(true); // returns after a bounded number of attempts
    EXPECT_TRUE(atlas->GetData().pages.empty());
    EXPECT_TRUE(atlas->GetData().proxies.empty());
    // One 32 x 32 page would have held both images, as 20 + 1 + 8 = 29 rows, so a single failed
    // page leaves both unpacked.
    EXPECT_NE(LogText().find("TTextureAtlasData: could not create a 32x32 page; 2 images are left unpacked"),
              std::string::npos)
        << LogText();
    // Without a page each image can still be drawn: its plain name leads to a texture of its own,
    // as for an image too large for any page.
    for (const char* name : {"user:a.png", "user:b.png"}) {
        auto own = TTexture::Find(name);
        ASSERT_TRUE(own) << name;
        EXPECT_TRUE(own->IsA(&TSurfaceTexture::GetTypeTag));
    }
}

} // namespace
