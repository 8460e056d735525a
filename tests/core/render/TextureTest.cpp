/*
 * Checks how textures are named, loaded, measured, copied, saved and drawn, against a host that
 * records device calls and quads. The usual path is to write a picture into a fresh user folder,
 * ask for it by name and options, and compare the pixels read back with those written. Get can
 * hand back a texture before its file is decoded, so asking for the width or the pixels completes
 * the load, and load states are compared around that point. Settings and the host's drawing flags
 * stay set for the later steps of a test, so the order of steps matters.
 */
#include "TextureTestSupport.h"

#include "core/asset/JpegCodec.h"
#include "core/render/TNullTexture.h"
#include "core/render/TProxyTexture.h"
#include "core/render/TSurfaceTexture.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <fstream>
#include <iterator>

using namespace TS50;
using namespace TS50::testing;

namespace {

class TextureNameTest : public TextureTest {};
class QuadCornersTest : public TextureTest {};
class SurfaceTextureTest : public TextureTest {};

// A texture of a given size for corner arithmetic; nothing else is used.
class SizedTexture : public TNullTexture {
public:
    SizedTexture(int w, int h) : width(w), height(h) {}
    int GetWidth() override { return width; }
    int GetHeight() override { return height; }
    int width, height;
};

// ASSERT_TRUE returns from this function alone: a failed write marks the test as failed without
// stopping the caller, and the helper has to return void.
void WriteJpeg(const std::string& name, int width, int height, const std::vector<uint32_t>& pixels) {
    ASSERT_TRUE(SaveJpeg(str(("user:" + name).c_str()), 0.95f, width, height, width * 4,
                         reinterpret_cast<const unsigned char*>(pixels.data())));
}

} // namespace

// --- Names and options -----------------------------------------------------------------------------

TEST_F(TextureNameTest, OptionsDecideAlphaSlownessAndMipmaps) {
    WriteJpeg("opaque.jpg", 4, 4, Picture(4, 4));
    WritePng("clear.png", 4, 4, Picture(4, 4, 0x40));
    WritePng("m.png", 4, 4, Picture(4, 4));
    struct Case {
        const char* name;
        bool alpha;
        bool slow;
        bool mipmap;
    };
    // noalpha beats alpha even when it comes first, a mask brings alpha to a JPEG, and autoslow or
    // simple makes even a 4 x 4 picture slow. The last two rows swap mask and mipmap: a comma ends
    // the mask's name, and the order makes no difference.
    const Case cases[] = {
        {"user:opaque.jpg", false, false, false},
        {"user:clear.png", true, false, false},
        {"user:opaque.jpg?alpha", true, false, false},
        {"user:clear.png?noalpha,alpha", false, false, false},
        {"user:opaque.jpg?autoslow", false, true, false},
        {"user:opaque.jpg?simple", false, true, false},
        {"user:opaque.jpg?mask=user:m,mipmap", true, false, true},
        {"user:opaque.jpg?mipmap,mask=user:m", true, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        host->device.ClearCalls();
        auto texture = TTexture::Get(c.name);
        ASSERT_TRUE(texture);
        // Asking for the width completes the load, so the CreateTexture call examined below is
        // this row's own; earlier calls were cleared.
        EXPECT_EQ(texture->GetWidth(), 4);
        EXPECT_EQ(texture->HasAlpha(), c.alpha);
        EXPECT_EQ(texture->IsSlow(), c.slow);
        ASSERT_EQ(host->device.Count("CreateTexture"), 1u);
        const auto& args = host->device.Calls()[0].args;
        EXPECT_EQ(args[2] == 0 && (args[3] & Gfx::USAGE_AUTOGENMIPMAP),
                  c.mipmap); // full chain, made by the device
        EXPECT_EQ(args[4], c.alpha ? Gfx::FMT_A8R8G8B8 : Gfx::FMT_X8R8G8B8);
    }
}

TEST_F(TextureNameTest, NamesFindFilesAndCacheByFullName) {
    WritePng("pic.png", 2, 2, Picture(2, 2));
    WriteJpeg("pic.jpg", 2, 2, Picture(2, 2));
    WritePng("only.png", 2, 2, Picture(2, 2));
    std::ofstream(folder / "user" / "notes.txt") << "text";

    EXPECT_EQ(std::string(TSurfaceTexture::FindImageFile("user:pic").CStr()),
              "user:pic.jpg"); // .jpg before .png
    EXPECT_EQ(std::string(TSurfaceTexture::FindImageFile("user:only?noalpha").CStr()),
              "user:only.png?noalpha");
    EXPECT_EQ(std::string(TSurfaceTexture::FindImageFile("user:only.png?x").CStr()), "user:only.png?x");
    // notes.txt exists, yet a file that is not a picture gives an empty name, just as a missing
    // one does.
    EXPECT_TRUE(TSurfaceTexture::FindImageFile("user:notes.txt").IsEmpty());
    EXPECT_TRUE(TSurfaceTexture::FindImageFile("user:missing").IsEmpty());
    EXPECT_FALSE(TTexture::Get("user:missing"));

    auto plain = TTexture::Get("user:only.png");
    auto mipmapped = TTexture::Get("user:only.png?mipmap");
    ASSERT_TRUE(plain && mipmapped);
    EXPECT_NE(plain, mipmapped);
    EXPECT_EQ(TTexture::Get("user:only.png"), plain);
    EXPECT_EQ(TTexture::Find("user:only.png?mipmap"), mipmapped);
    // Find looks among registered names and does not try extensions, so the bare name finds
    // nothing although only.png is registered.
    EXPECT_FALSE(TTexture::Find("user:only"));
    EXPECT_EQ(std::string(mipmapped->GetSourceName().CStr()), "user:only.png?mipmap");

    // Another kind of asset under the name is not a texture.
    auto other = std::make_shared<TAsset>();
    // pic.png is on disk, but a plain TAsset now holds the name; both lookups give null and don't
    // load over it.
    manager->RegisterAsset("user:pic.png", other, false);
    EXPECT_FALSE(TTexture::Get("user:pic.png"));
    EXPECT_FALSE(TTexture::Find("user:pic.png"));
}

TEST_F(TextureNameTest, NoQueueLoadsOnFirstUse) {
    WritePng("late.png", 3, 2, Picture(3, 2));
    // With noqueue the texture is registered at once but stays kNotLoaded until something needs
    // its contents; GetWidth below is that first use.
    auto texture = TSurfaceTexture::CreateFromFile("user:late.png?noqueue", false);
    ASSERT_TRUE(texture);
    EXPECT_EQ(TTexture::Find("user:late.png?noqueue"), texture);
    EXPECT_EQ(texture->GetLoadState(), kNotLoaded);
    EXPECT_EQ(texture->GetWidth(), 3);
    EXPECT_EQ(texture->GetLoadState(), kLoaded);
}

TEST_F(TextureNameTest, QueuedLoadsRunOnTheLoaderThread) {
    WritePng("queued.png", 5, 4, Picture(5, 4));
    manager->Service(); // starts the loader thread
    auto texture = TTexture::Get("user:queued.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(texture->GetWidth(), 5); // waits for the queued load
    EXPECT_EQ(texture->GetLoadState(), kLoaded);
    EXPECT_EQ(ReadPixels(*texture), Picture(5, 4));

    // Saving a texture whose queued load may still be running waits for it without holding the
    // renderer mutex, which the load needs.
    WritePng("other.png", 2, 3, Picture(2, 3));
    auto other = TTexture::Get("user:other.png");
    ASSERT_TRUE(other);
    ASSERT_TRUE(other->Save("user:other-copy.png", 1.0f));
    EXPECT_EQ(ReadPixels(*TTexture::Get("user:other-copy.png")), Picture(2, 3));
}

TEST_F(TextureNameTest, TypeTagsAndClassNames) {
    WritePng("t.png", 2, 2, Picture(2, 2));
    auto surface = TTexture::Get("user:t.png");
    auto proxy = TProxyTexture::Create("user:t-part", surface, TRect(0, 0, 1, 1), false);
    std::shared_ptr<TTexture> null = TNullTexture::GetInstance();
    ASSERT_TRUE(surface && proxy);
    struct Case {
        TTexture* texture;
        const char* name;
        // A class is identified by the address of its GetTypeTag, so ids compare with plain ==.
        TClassId own;
    };
    const Case cases[] = {{surface.get(), "TSurfaceTexture", &TSurfaceTexture::GetTypeTag},
                          {proxy.get(), "TProxyTexture", &TProxyTexture::GetTypeTag},
                          {null.get(), "TNullTexture", &TNullTexture::GetTypeTag}};
    const TClassId all[] = {&TSurfaceTexture::GetTypeTag, &TProxyTexture::GetTypeTag,
                            &TNullTexture::GetTypeTag};
    // Each texture must answer to TTexture, to TAsset through IsKindOf, and to just one of the
    // three concrete tags: a proxy is not a surface, though it draws from one.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.texture->GetClassName(), c.name);
        EXPECT_TRUE(c.texture->IsA(&TTexture::GetTypeTag));
        EXPECT_TRUE(c.texture->IsKindOf(&TAsset::ClassId));
        for (TClassId id : all)
            EXPECT_EQ(c.texture->IsA(id), id == c.own);
    }
    EXPECT_EQ(TNullTexture::GetInstance(), null);
    EXPECT_TRUE(null->IsNoRotate());
    EXPECT_EQ(null->GetWidth(), 0);
}

// --- Quad corners ------------------------------------------------------------------------------------

TEST_F(QuadCornersTest, CornersFollowFlagsPivotAndMirroring) {
    SizedTexture texture(40, 20);
    struct Case {
        const char* name;
        // 0x01 mirrors, 0x02 flips, 0x04 takes the size from source, 0x08 uses origin as the pivot
        // in place of the centre, 0x10 swaps corners when mirroring, and 0x20 gives a quarter
        // turn.
        int flags;
        TVec2 origin;
        TRect source;
        bool noFlipCenter;
        TVec2 corners[4];
    };
    // Corners start at the smallest x and y, cross in x first, then go round. Centred gives 40 / 2
    // = 20 and 20 / 2 = 10 on either side; a pivot of {10, 0} moves x from 0..40 to -10..30.
    // Mirroring about the origin negates x, so the quad lands at -40..0, while swapping exchanges
    // left and right corners and stays at 0..40. A quarter turn makes 8 x 4 into 4 x 8, but
    // without a source rectangle the box stays 40 x 20 and just the corner order shifts.
    const Case cases[] = {
        {"centred", 0, {}, {}, false, {{-20, -10}, {20, -10}, {20, 10}, {-20, 10}}},
        {"pivot", 0x08, {10, 0}, {}, false, {{-10, 0}, {30, 0}, {30, 20}, {-10, 20}}},
        {"mirrored about the origin", 0x01 | 0x08, {}, {}, false, {{0, 0}, {-40, 0}, {-40, 20}, {0, 20}}},
        {"mirrored by swapping", 0x01 | 0x08 | 0x10, {}, {}, false, {{40, 0}, {0, 0}, {0, 20}, {40, 20}}},
        {"mirrored by the switch", 0x01 | 0x08, {}, {}, true, {{40, 0}, {0, 0}, {0, 20}, {40, 20}}},
        {"flipped about the origin", 0x02 | 0x08, {}, {}, false, {{0, 0}, {40, 0}, {40, -20}, {0, -20}}},
        {"flipped by swapping", 0x02 | 0x08 | 0x10, {}, {}, false, {{0, 20}, {40, 20}, {40, 0}, {0, 0}}},
        {"source rectangle", 0x04 | 0x08, {}, {0, 0, 8, 4}, false, {{0, 0}, {8, 0}, {8, 4}, {0, 4}}},
        {"quarter turned", 0x04 | 0x20 | 0x08, {}, {0, 0, 8, 4}, false, {{4, 0}, {4, 8}, {0, 8}, {0, 0}}},
        {"quarter turn without rectangle", 0x20 | 0x08, {}, {}, false, {{40, 0}, {40, 20}, {0, 20}, {0, 0}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The switch is static and outlives a row, so each row sets or resets it before computing.
        if (c.noFlipCenter)
            TTexture::SetNoFlipCenter();
        else
            TTexture::ResetNoFlipCenter();
        TDrawState state;
        state.flags = c.flags;
        state.origin = c.origin;
        state.sourceRect = c.source;
        TVec2 corners[4];
        texture.GetQuadCorners(state, corners, nullptr);
        for (int i = 0; i < 4; ++i) {
            EXPECT_FLOAT_EQ(corners[i].x, c.corners[i].x) << "corner " << i;
            EXPECT_FLOAT_EQ(corners[i].y, c.corners[i].y) << "corner " << i;
        }
    }
}

TEST_F(QuadCornersTest, TransformAndTextureCoordinates) {
    SizedTexture texture(128, 64);
    TDrawState state(TVec2(100, 50), 1.0f, 2.0f, 0x04);
    state.sourceRect = TRect(32, 0, 64, 16);
    TVec2 corners[4];
    TVec2 uv[2];
    texture.GetQuadCorners(state, corners, uv);
    // Texture coordinates are the rectangle's edges over the texture's size: 32 / 128 = 0.25, 64 /
    // 128 = 0.5 and 16 / 64 = 0.25.
    EXPECT_FLOAT_EQ(uv[0].x, 0.25f);
    EXPECT_FLOAT_EQ(uv[0].y, 0.0f);
    EXPECT_FLOAT_EQ(uv[1].x, 0.5f);
    EXPECT_FLOAT_EQ(uv[1].y, 0.25f);
    // A 32 x 16 quad centred on the position and scaled by 2.
    EXPECT_FLOAT_EQ(corners[0].x, 100 - 32);
    EXPECT_FLOAT_EQ(corners[0].y, 50 - 16);
    EXPECT_FLOAT_EQ(corners[2].x, 100 + 32);
    EXPECT_FLOAT_EQ(corners[2].y, 50 + 16);

    state = TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0x04 | 0x20);
    state.sourceRect = TRect(32, 0, 64, 16);
    texture.GetQuadCorners(state, corners, uv);
    // After a quarter turn corner 1 has the largest x and y and corner 3 the smallest, so their
    // difference is the size: 32 x 16 becomes 16 x 32.
    EXPECT_FLOAT_EQ(corners[1].x - corners[3].x, 16); // 16 wide
    EXPECT_FLOAT_EQ(corners[1].y - corners[3].y, 32); // 32 high
}

// --- Surface textures --------------------------------------------------------------------------------

TEST_F(SurfaceTextureTest, MaskBesideAJpegSuppliesAlpha) {
    std::vector<uint32_t> grey(16, 0xFF808080);
    WriteJpeg("a.jpg", 4, 4, grey);
    std::vector<uint32_t> mask = Picture(4, 4);
    // The file name alone pairs the mask with a.jpg. The mask's red channel becomes the alpha, and
    // Picture puts x in red, so pixel 6 (x 2, y 1) must read alpha 2.
    WritePng("a.mask.png", 4, 4, mask);

    auto texture = TTexture::Get("user:a.jpg");
    ASSERT_TRUE(texture);
    EXPECT_TRUE(texture->HasAlpha());
    std::vector<uint32_t> pixels = ReadPixels(*texture);
    ASSERT_EQ(pixels.size(), 16u);
    for (size_t i = 0; i < 16; ++i)
        EXPECT_EQ(pixels[i] >> 24, (mask[i] >> 16) & 0xFF) << "pixel " << i;

    auto opaque = TTexture::Get("user:a.jpg?noalpha");
    ASSERT_TRUE(opaque);
    EXPECT_FALSE(opaque->HasAlpha());
    EXPECT_EQ(ReadPixels(*opaque)[5] >> 24, 0xFFu); // merged, but the opaque format drops it
}

TEST_F(SurfaceTextureTest, MaskOfAnotherSizeMergesWhereBothExist) {
    // The image is 4 x 2 and the mask 2 x 3, so they share columns 0 and 1 of rows 0 and 1. Pixel
    // 5 is (1, 1), inside; pixel 2 is (2, 0), outside, and keeps its own 0xFF.
    WritePng("img.png", 4, 2, std::vector<uint32_t>(8, 0xFF000000));
    WritePng("msk.png", 2, 3, std::vector<uint32_t>(6, 0xFF7F0000));
    auto texture = TTexture::GetWithMask("user:img.png", "user:msk.png");
    ASSERT_TRUE(texture);
    EXPECT_EQ(TTexture::Find("user:img.png?mask=user:msk.png"), texture);
    std::vector<uint32_t> pixels = ReadPixels(*texture);
    ASSERT_EQ(pixels.size(), 8u);
    EXPECT_EQ(pixels[0] >> 24, 0x7Fu);
    EXPECT_EQ(pixels[5] >> 24, 0x7Fu);
    EXPECT_EQ(pixels[2] >> 24, 0xFFu); // column 2 has no mask pixel
    EXPECT_NE(LogText().find("ERROR: Attempting to merge two textures that don't have identical dimensions! "
                             "[user:img.png][user:msk.png]"),
              std::string::npos);
    EXPECT_FALSE(TTexture::GetWithMask("user:img.png", "user:nothing.png"));
}

// A picture its decoder refuses is as missing as one that is not there: a name without its
// extension takes the next file of that name, in the order they are looked for.
TEST_F(SurfaceTextureTest, APictureItsDecoderRefusesGivesWayToTheNextFileOfItsName) {
    // JPEGs whose frame header claims 4100 x 4100 pixels, more than the largest texture.
    for (const char* name : {"bg.jpg", "lone.jpg"}) {
        WriteJpeg(name, 4, 4, Picture(4, 4));
        const auto path = folder / "user" / name;
        std::string bytes;
        {
            std::ifstream in(path, std::ios::binary);
            bytes.assign(std::istreambuf_iterator<char>(in), {});
        }
        // FF C0 starts a baseline JPEG frame header. After the marker's 2 bytes come 2 of length
        // and 1 of precision, so height and width, 2 bytes each with the high one first, start at
        // offset 5; 0x1004 is 16 * 256 + 4 = 4100.
        const size_t frame = bytes.find("\xFF\xC0");
        ASSERT_NE(frame, std::string::npos);
        bytes.replace(frame + 5, 4, "\x10\x04\x10\x04");
        std::ofstream(path, std::ios::binary) << bytes;
    }
    WritePng("bg.png", 4, 2, Picture(4, 2));

    // bg.jpg is looked for first, its decoder refuses it with the logged message, and bg.png takes
    // its place; the final state is kLoaded, not kLoadFailed.
    auto texture = TTexture::Get("user:bg");
    ASSERT_TRUE(texture);
    EXPECT_EQ(ReadPixels(*texture), Picture(4, 2));
    EXPECT_EQ(texture->GetLoadState(), kLoaded);
    EXPECT_NE(LogText().find("Image user:bg.jpg has an unusable size 4100x4100"), std::string::npos);

    // With no other file the name does not load, as before.
    auto lone = TTexture::Get("user:lone");
    // Get succeeds for a file that is there; the failure shows when GetWidth needs the contents,
    // as width 0 and then kLoadFailed.
    ASSERT_TRUE(lone);
    EXPECT_EQ(lone->GetWidth(), 0);
    EXPECT_EQ(lone->GetLoadState(), kLoadFailed);
}

TEST_F(SurfaceTextureTest, OversizedPicturesNeedSlow) {
    WritePng("wide.png", 3000, 2, std::vector<uint32_t>(6000, 0xFF102030));
    auto normal = TTexture::Get("user:wide.png");
    ASSERT_TRUE(normal);
    EXPECT_EQ(normal->GetWidth(), 0);
    EXPECT_EQ(normal->GetLoadState(), kLoadFailed);

    auto slow = TTexture::Get("user:wide.png?slow");
    ASSERT_TRUE(slow);
    EXPECT_EQ(slow->GetWidth(), 3000);
    EXPECT_TRUE(slow->IsSlow());

    SetSetting("autoslow", "1");
    // The failed texture is still held under the plain name, so another option is needed to get a
    // new one. With the setting on, the wide picture loads and becomes slow.
    auto automatic = TTexture::Get("user:wide.png?mipmap");
    ASSERT_TRUE(automatic);
    EXPECT_EQ(automatic->GetWidth(), 3000);
    EXPECT_TRUE(automatic->IsSlow());
}

TEST_F(SurfaceTextureTest, CopyToClipsAndFollowsProxies) {
    WritePng("src.png", 6, 2, Picture(6, 2));
    auto source = TTexture::Get("user:src.png");
    auto destination = TTexture::CreateEmpty(4, 4, true, TTextureKind::kPlain);
    ASSERT_TRUE(source && destination);

    // At x -3 the first three source columns fall outside, so destination (0, 0) gets source (3,
    // 0). Row 1 starts at index 4 there and at 6 in the source, hence 6 + 3 = 9. Column 3 and row
    // 2 are not reached and stay 0.
    source->CopyTo(-3, 0, nullptr, destination);
    std::vector<uint32_t> pixels = ReadPixels(*destination);
    std::vector<uint32_t> picture = Picture(6, 2);
    EXPECT_EQ(pixels[0], picture[3]);
    EXPECT_EQ(pixels[2], picture[5]);
    EXPECT_EQ(pixels[3], 0u);
    EXPECT_EQ(pixels[4], picture[9]);
    EXPECT_EQ(pixels[8], 0u);

    // Into a proxy: the copy lands in the proxy's owner, clipped to the owner's size.
    auto page = TTexture::CreateEmpty(4, 4, true, TTextureKind::kPlain);
    auto proxy = TProxyTexture::Create("user:page-part", page, TRect(1, 1, 3, 3), false);
    TRect part(4, 0, 6, 2);
    // (3, 3) counts in the page's pixels, not from the proxy's corner at (1, 1). Of the 2 x 2 part
    // a single pixel fits the page, at 3 * 4 + 3 = 15; the other 15 stay 0.
    source->CopyTo(3, 3, &part, proxy);
    pixels = ReadPixels(*page);
    EXPECT_EQ(pixels[15], picture[4]);
    EXPECT_EQ(std::count(pixels.begin(), pixels.end(), 0u), 15);

    host->drawing = true; // refused on the main thread while the renderer draws
    source->CopyTo(0, 0, nullptr, destination);
    EXPECT_EQ(ReadPixels(*destination)[0], picture[3]);
}

TEST_F(SurfaceTextureTest, SaveWritesPngAndJpegOnly) {
    std::vector<uint32_t> picture = Picture(5, 3, 0x7F);
    auto texture = TTexture::CreateEmpty(5, 3, true, TTextureKind::kPlain);
    ASSERT_TRUE(texture);
    uint32_t* pixels = nullptr;
    int pitch = 0;
    ASSERT_TRUE(texture->Lock(pixels, pitch, TTexture::kLockWriteOnly));
    // Lock gives the pitch in pixels, not bytes, as it steps a uint32_t pointer. It can differ
    // from the width, so rows are copied one by one.
    for (int y = 0; y < 3; ++y)
        std::copy_n(&picture[y * 5], 5, pixels + y * pitch);
    texture->Unlock();

    EXPECT_FALSE(texture->Save("user:shot.bmp", 0.9f));
    EXPECT_NE(LogText().find("TSurfaceTexture::Save only supports .jpg and .png files"), std::string::npos);
    ASSERT_TRUE(texture->Save("user:shot.png", 0.9f));
    ASSERT_TRUE(texture->Save("user:shot.jpg", 0.9f));
    auto reloaded = TTexture::Get("user:shot.png");
    ASSERT_TRUE(reloaded);
    // A PNG keeps all four channels, so the 0x7F alpha must come back too; JPEG is lossy and has
    // no alpha, so just its width is compared.
    EXPECT_EQ(ReadPixels(*reloaded), picture);
    auto jpeg = TTexture::Get("user:shot.jpg");
    ASSERT_TRUE(jpeg);
    EXPECT_EQ(jpeg->GetWidth(), 5);
    EXPECT_EQ(host->mutex.HeldByCurrentThread(), 0);
}

TEST_F(SurfaceTextureTest, RestoreReloadsFileTextures) {
    WritePng("r.png", 3, 3, Picture(3, 3));
    auto texture = TTexture::Get("user:r.png");
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->GetWidth(), 3);
    manager->ReleaseAll();
    uint32_t* pixels = nullptr;
    int pitch = 0;
    EXPECT_FALSE(texture->Lock(pixels, pitch, TTexture::kLockReadOnly)); // no device storage now
    manager->RestoreAll();
    // Restoring marks the texture for reload and does not decode at once; ReadPixels then brings
    // the picture back from its file.
    EXPECT_EQ(texture->GetLoadState(), kNotLoaded); // reload requested
    EXPECT_EQ(ReadPixels(*texture), Picture(3, 3));
}

TEST_F(SurfaceTextureTest, GeneratedNamesLiveAsLongAsTheTexture) {
    auto texture = TTexture::CreateEmpty(2, 2, false, TTextureKind::kPlain);
    ASSERT_TRUE(texture);
    // A texture made without a file is registered under its own address in hex. The name is built
    // now, as the pointer is gone after the reset below.
    str name = str::Printf("%" PRIxPTR ":tex:r", reinterpret_cast<uintptr_t>(texture.get()));
    EXPECT_EQ(TTexture::Find(name), texture);
    EXPECT_EQ(texture->GetLoadState(), kLoaded);
    texture.reset();
    // The manager's entry does not own the texture: dropping the last pointer ends it.
    EXPECT_FALSE(manager->FindAsset(name));
    EXPECT_FALSE(TTexture::CreateEmpty(0, 2, false, TTextureKind::kPlain));
}

// --- Drawing -----------------------------------------------------------------------------------------

TEST_F(SurfaceTextureTest, DrawingHappensOnlyIn2dAndNotForSlowTextures) {
    WritePng("d.png", 8, 4, Picture(8, 4));
    auto texture = TTexture::Get("user:d.png");
    auto slow = TTexture::Get("user:d.png?slow");
    ASSERT_TRUE(texture && slow);

    texture->DrawAt(10, 20, 0.5f, 1.0f, 0.0f, 0);
    EXPECT_TRUE(host->quads.empty());

    host->in2d = true;
    slow->DrawAt(10, 20, 0.5f, 1.0f, 0.0f, 0);
    EXPECT_TRUE(host->quads.empty());
    texture->DrawAt(10, 20, 0.5f, 1.0f, static_cast<float>(M_PI / 2), 0);
    ASSERT_EQ(host->quads.size(), 1u);
    const auto& quad = host->quads[0];
    EXPECT_EQ(quad.texture, texture);
    EXPECT_FLOAT_EQ(quad.state.alpha, 0.5f);
    // The call passes 0 last, but the state carries -1 until fixdrawsprite is set, after which the
    // same argument arrives as 0.
    EXPECT_EQ(quad.state.blendMode, -1);
    // Turned a quarter about (10, 20): the 8 x 4 quad now spans 4 across and 8 down.
    EXPECT_NEAR(std::fabs(quad.corners[2].x - quad.corners[0].x), 4, 1e-4);
    EXPECT_NEAR(std::fabs(quad.corners[2].y - quad.corners[0].y), 8, 1e-4);
    EXPECT_FLOAT_EQ(quad.uv[1].x, 1.0f);

    SetSetting("fixdrawsprite", "1");
    texture->DrawAt(10, 20, 1.0f, 1.0f, 0.0f, 0);
    EXPECT_EQ(host->quads.back().state.blendMode, 0);
}

TEST_F(SurfaceTextureTest, ProxiesDrawTheirRegionOfTheSource) {
    auto page = TTexture::CreateEmpty(64, 64, true, TTextureKind::kPlain);
    // The region is 30 - 10 = 20 wide and 60 - 20 = 40 high; true as the last argument means it is
    // stored turned, so that proxy reports 40 x 20. norotate is read from the name.
    auto proxy = TProxyTexture::Create("user:frame?norotate", page, TRect(10, 20, 30, 60), false);
    auto turned = TProxyTexture::Create("user:turned", page, TRect(10, 20, 30, 60), true);
    ASSERT_TRUE(proxy && turned);
    EXPECT_EQ(proxy->GetWidth(), 20);
    EXPECT_EQ(proxy->GetHeight(), 40);
    EXPECT_EQ(turned->GetWidth(), 40);
    EXPECT_EQ(turned->GetHeight(), 20);
    EXPECT_TRUE(proxy->IsNoRotate());
    EXPECT_FALSE(turned->IsNoRotate());
    EXPECT_EQ(TTexture::Find("user:frame"), proxy); // also under its short name
    EXPECT_FALSE(TProxyTexture::Create("user:bad", proxy, TRect(0, 0, 1, 1), false)); // proxies of proxies
    TUVRect uv;
    bool rotated = false;
    ASSERT_TRUE(turned->GetUVRect(uv, rotated));
    EXPECT_TRUE(rotated);
    EXPECT_FLOAT_EQ(uv.u, 10.0f / 64);
    EXPECT_FLOAT_EQ(uv.dv, 40.0f / 64);

    host->in2d = true;
    TDrawState state;
    state.flags = TDrawState::kUseSourceRect;
    // The source rectangle counts from the region's corner, so 0..5 becomes 10..15 across and
    // 20..25 down on the page, and the host receives the page, not the proxy.
    state.sourceRect = TRect(0, 0, 5, 5);
    proxy->Draw(state);
    turned->Draw(TDrawState());
    ASSERT_EQ(host->quads.size(), 2u);
    EXPECT_EQ(host->quads[0].texture, page);
    EXPECT_FLOAT_EQ(host->quads[0].uv[0].x, 10.0f / 64);
    EXPECT_FLOAT_EQ(host->quads[0].uv[0].y, 20.0f / 64);
    EXPECT_FLOAT_EQ(host->quads[0].uv[1].x, 15.0f / 64);
    EXPECT_FLOAT_EQ(host->quads[0].uv[1].y, 25.0f / 64);
    // The turned region is shown upright: 40 wide, 20 high.
    const auto& c = host->quads[1].corners;
    EXPECT_FLOAT_EQ(c[1].x - c[3].x, 40);
    EXPECT_FLOAT_EQ(c[1].y - c[3].y, 20);
}
