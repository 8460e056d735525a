// The cross-promotion window: filled from its XML file through "SetupXSell", links opened through
// "LaunchGameLink" (http and https only), buttons and logos centred on their laid-out corners, and
// the panel drawn on the OpenGL device (headless: SDL's offscreen driver) against the stored frame
// tests/data/online/xsell-panel.png. Every picture is made by the test; TS_UPDATE_FRAMES=1 rewrites
// the stored frame.
#include "core/asset/PngCodec.h"
#include "core/asset/TAssetManager.h"
#include "core/files/FilePaths.h"
#include "core/online/TXSellWindow.h"
#include "core/render/TRenderer.h"
#include "core/render/TTexture.h"
#include "core/script/TWindowScript.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "core/window/FontCache.h"
#include "core/window/THvMiniVecDraw.h"
#include "core/window/TModalWindow.h"
#include "core/window/TText.h"
#include "core/window/TTextGraphic.h"
#include "core/window/TWindowManager.h"
#include "tests/support/StoredFrame.h"
#include "tests/support/TAssetFolder.h"
#include "tests/support/TGlCaptureRig.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace TS50 {
namespace {

constexpr int kWidth = 480;
constexpr int kHeight = 320;

const std::filesystem::path kStoredFrame =
    std::filesystem::path(TS_SOURCE_DIR) / "tests" / "data" / "online" / "xsell-panel.png";

const char* const kThreeGames =
    "<xsell>"
    "<gameinfo description='Polish gems by moonlight.' linktext='Moonstone' color='b0307a'"
    " link='https://games.example/moonstone'/>"
    "<gameinfo description='A bakery on a busy square.' linktext='Crumbs' color='12345'"
    " link='http://games.example/crumbs'/>"
    "<gameinfo description='Plain words, no link.'/>"
    "<sitelink link='https://games.example/'/>"
    "<centertext text1='More games' text2='from the makers of Lustrin'/>"
    "</xsell>";

// The panel: eight description texts and buttons (their corners where their centres go), the
// site button, two logos and the two centre texts, under an XSellWindow covering the screen.
std::string Panel(const char* config, bool autoExpand = false) {
    std::string text =
        std::string("MakeDialog{ XSellWindow{ name = 'xsell', x = 0, y = 0, w = 480, h = 320, config = '") +
        config + "', autoexpand = " + (autoExpand ? "true" : "false") + ",";
    text += " Bitmap{ name = 'backdrop', x = 0, y = 0, image = 'xsell/backdrop' },"
            " Text{ name = 'centertext1', x = 20, y = 8, w = 440, h = 24, label = '',"
            "       flags = kHAlignCenter, font = { '__DEFAULT', 20, { 1, 0.9, 0.6, 1 } } },"
            " Text{ name = 'centertext2', x = 20, y = 32, w = 440, h = 18, label = '',"
            "       flags = kHAlignCenter, font = { '__DEFAULT', 13, { 0.9, 0.85, 0.8, 1 } } },";
    for (int slot = 1; slot <= 8; ++slot) {
        const int y = 58 + (slot - 1) * 30;
        text += " Text{ name = 'descrip" + std::to_string(slot) + "', x = 70, y = " + std::to_string(y) +
                ", w = 390, h = 28, label = 'empty slot " + std::to_string(slot) +
                "', font = { '__DEFAULT', 14, { 1, 1, 1, 1 } } },";
        text += " Button{ name = 'xsellbutton" + std::to_string(slot) +
                "', x = 38, y = " + std::to_string(y + 12) +
                ", w = 48, h = 24, graphics = { 'xsell/button' }, command = function() LaunchGameLink(" +
                std::to_string(slot) + ") end },";
    }
    text += " Button{ name = 'gamesite', x = 400, y = 300, w = 120, h = 24, graphics = { 'xsell/site' } },"
            " Bitmap{ name = 'sitelogo', x = 60, y = 300, image = 'xsell/logo' },"
            " Bitmap{ name = 'halverylogo', x = 440, y = 20, image = 'xsell/logo' },"
            "} }";
    return text;
}

// A rectangle of one colour with a border of another (0xAARRGGBB).
std::vector<uint32_t> Rect(int width, int height, uint32_t fill, uint32_t border) {
    std::vector<uint32_t> pixels;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            pixels.push_back(x < 2 || y < 2 || x >= width - 2 || y >= height - 2 ? border : fill);
    return pixels;
}

class XSellWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (withPlatform) {
            auto data = std::make_unique<TNullPlatformData>();
            platformData = data.get();
            platform.Initialise(std::move(data));
            // The application object points "user:" at its own folder: the test's comes back.
            SetFolderRoots((assets / "user").c_str(), (assets / "common").c_str(),
                           (assets / "desktop").c_str());
        }
        assets.Write("xsell/xsell.xml", kThreeGames);
        assets.Write("xsell/other.xml", "<xsell><gameinfo description='Only one.' linktext='Go' "
                                        "color='\"&gt;&lt;b' link='file:///etc/passwd'/></xsell>");
        assets.Write("xsell/broken.xml", "<xsell><gameinfo description='cut");
        assets.Index();
        manager = new TWindowManager();
        screen = new TModalWindow();
        screen->SetSize(kWidth, kHeight);
        manager->SetScreenWindow(screen);
        script = new TWindowScript();
        manager->SetScript(script);
        TXSellWindow::Register(*script);
        dialog = new TModalWindow();
        dialog->SetName("dialog");
        dialog->SetSize(kWidth, kHeight);
        manager->PushModal(dialog);
    }
    void TearDown() override {
        delete manager;
        // With a platform the script is one of its tasks, which the platform deletes.
        if (withPlatform)
            platform.Shutdown();
        else
            delete script;
    }

    TXSellWindow* Build(const char* config, bool autoExpand = false) {
        manager->RunScriptInWindow(dialog, Panel(config, autoExpand).c_str());
        TWindow* window = dialog->FindChildWindow("xsell", -1);
        EXPECT_TRUE(window && window->IsA(TXSellWindow::ClassId()));
        return static_cast<TXSellWindow*>(window);
    }
    TWindow* Named(const std::string& name) { return dialog->FindChildWindow(name.c_str(), -1); }
    std::string TextOf(const std::string& name) {
        TWindow* window = Named(name);
        return window && window->IsA(TText::ClassId()) ? static_cast<TText*>(window)->GetText().CStr() : "";
    }
    void Lua(const char* text) { EXPECT_EQ(script->DoLuaString(text), 0) << text; }

    bool withPlatform = true;
    support::TAssetFolder assets{"xsell"};
    support::TTraceLogCapture log{assets / "log"};
    TPlatform platform;
    TNullPlatformData* platformData = nullptr;
    TWindowManager* manager = nullptr;
    TWindowScript* script = nullptr;
    TModalWindow* screen = nullptr;
    TModalWindow* dialog = nullptr;
};

TEST_F(XSellWindowTest, ThreeEntriesFillTheirSlotsAndTheRestAreHidden) {
    TXSellWindow* xsell = Build("xsell/xsell.xml");
    Lua("SetupXSell()");
    EXPECT_EQ(TextOf("descrip1"), "Polish gems by moonlight. <u><font color=\"b0307a\"><a id='xsellbutton1'>"
                                  "Moonstone</a></font></u>");
    // A colour of five characters falls back to the default link colour.
    EXPECT_EQ(TextOf("descrip2"), "A bakery on a busy square. <u><font color=\"003cff\"><a id='xsellbutton2'>"
                                  "Crumbs</a></font></u>");
    EXPECT_EQ(TextOf("descrip3"), "Plain words, no link.");
    EXPECT_EQ(TextOf("centertext1"), "More games");
    EXPECT_EQ(TextOf("centertext2"), "from the makers of Lustrin");
    for (int slot = 1; slot <= 8; ++slot) {
        EXPECT_EQ(Named("descrip" + std::to_string(slot))->IsShown(), slot <= 3) << slot;
        EXPECT_EQ(Named("xsellbutton" + std::to_string(slot))->IsShown(), slot <= 3) << slot;
    }
    EXPECT_TRUE(Named("gamesite")->IsShown());
    EXPECT_STREQ(xsell->GetGameLink(1).CStr(), "https://games.example/moonstone");
    EXPECT_STREQ(xsell->GetGameLink(3).CStr(), "");
    EXPECT_STREQ(xsell->GetSiteLink().CStr(), "https://games.example/");
    // Each button's centre lands on its laid-out corner (its parent sits at the screen's origin).
    EXPECT_EQ(Named("xsellbutton1")->GetRect(), TRect(14, 58, 62, 82));
    EXPECT_EQ(Named("gamesite")->GetRect(), TRect(340, 288, 460, 312));
}

TEST_F(XSellWindowTest, LinksOpenInTheBrowserOnlyWhenTheyAreWebAddresses) {
    Build("xsell/xsell.xml");
    Lua("SetupXSell() LaunchGameLink(1) LaunchGameLink(0) LaunchGameLink(2.7) LaunchGameLink(3) "
        "LaunchGameLink(8) LaunchGameLink(-1)");
    std::vector<std::string> opened;
    for (const str& address : platformData->startedPrograms)
        opened.emplace_back(address.CStr());
    ASSERT_EQ(platformData->startedPrograms.size(), 3u) << log.Text();
    EXPECT_EQ(log.Count("link 3 () is not an http or https address; not opened."), 1u) << log.Text();

    // Another file: a link to a local file is never handed to the browser.
    Build("xsell/other.xml");
    Lua("SetupXSell() LaunchGameLink(1)");
    EXPECT_EQ(platformData->startedPrograms.size(), 3u);
    EXPECT_EQ(log.Count("link 1 (file:///etc/passwd) is not an http or https address"), 1u) << log.Text();
    // A colour of six characters that are not hexadecimal digits cannot reach the markup either.
    EXPECT_EQ(TextOf("descrip1"),
              "Only one. <u><font color=\"003cff\"><a id='xsellbutton1'>Go</a></font></u>");
}

TEST_F(XSellWindowTest, AMissingFileHidesEverySlotAndNoSiteLinkHidesTheSiteButton) {
    for (const char* config : {"xsell/missing.xml", "xsell/broken.xml"}) {
        Build(config);
        Lua("SetupXSell()");
        for (int slot = 1; slot <= 8; ++slot) {
            EXPECT_FALSE(Named("descrip" + std::to_string(slot))->IsShown()) << config << slot;
            EXPECT_FALSE(Named("xsellbutton" + std::to_string(slot))->IsShown()) << config << slot;
        }
        EXPECT_TRUE(Named("gamesite")->IsShown()) << config;
        dialog->DeleteChildren();
        manager->DestroyPendingWindows();
    }
    Build("xsell/other.xml");
    Lua("SetupXSell() LaunchGameLink(0)");
    EXPECT_FALSE(Named("gamesite")->IsShown());
    EXPECT_TRUE(platformData->startedPrograms.empty());
}

TEST_F(XSellWindowTest, WithAutoexpandAWindowIsCentredInItsParentsCoordinates) {
    manager->RunScriptInWindow(
        dialog, "MakeDialog{ Window{ name = 'frame', x = 50, y = 40, w = 400, h = 260,"
                " XSellWindow{ name = 'xsell', x = 10, y = 10, w = 380, h = 240, autoexpand = true,"
                "  Window{ name = 'holder', x = 0, y = 0, w = 380, h = 240,"
                "   Button{ name = 'xsellbutton1', x = 300, y = 200, w = 100, h = 40 } } } } }");
    Lua("SetupXSell()");
    EXPECT_EQ(Named("xsellbutton1")->GetRect(), TRect(250, 180, 350, 220));
}

TEST_F(XSellWindowTest, TheScriptsFunctionsGoWithTheLastPanel) {
    Build("xsell/xsell.xml");
    dialog->DeleteChildren();
    manager->DestroyPendingWindows();
    // The panel is gone: its functions are gone with it rather than left pointing at it.
    EXPECT_NE(script->DoLuaString("SetupXSell()"), 0);
    EXPECT_NE(script->DoLuaString("LaunchGameLink(1)"), 0);
    Build("xsell/xsell.xml");
    Lua("SetupXSell()");
    EXPECT_FALSE(Named("descrip4")->IsShown());
}

// The same panel drawn on the OpenGL device, without the application object (its loader thread
// is not needed here).
class XSellCaptureTest : public XSellWindowTest {
protected:
    XSellCaptureTest() { withPlatform = false; }

    void SetUp() override {
        ASSERT_TRUE(capture.Start("xsell test", kWidth, kHeight));
        XSellWindowTest::SetUp();
        textures = std::make_unique<TAssetManager>();
        textures->SetAssetCreator("png", [](const str& request) { return TTexture::Get(request); });
        Picture("xsell/backdrop.png", kWidth, kHeight, Rect(kWidth, kHeight, 0xFF3A1838u, 0xFFD9A441u));
        Picture("xsell/button.png", 48, 24, Rect(48, 24, 0xFF2E7D6Bu, 0xFFE9D8A6u));
        Picture("xsell/site.png", 120, 24, Rect(120, 24, 0xFF6B2E7Du, 0xFFE9D8A6u));
        Picture("xsell/logo.png", 32, 32, Rect(32, 32, 0xFFC0392Bu, 0xFFF5CBA7u));
        assets.Index();
    }
    void TearDown() override {
        XSellWindowTest::TearDown();
        // The pictures, the text drawer and the fonts' glyph textures go before the device, as at
        // shutdown.
        textures.reset();
        THvMiniVecDraw::DestroyInstance();
        TTextGraphic::GetSharedFontCache().Clear();
        capture.Stop();
    }
    void Picture(const std::string& path, int width, int height, const std::vector<uint32_t>& pixels) {
        ASSERT_TRUE(SavePng("user:picture.png", width, height, width * 4,
                            reinterpret_cast<const unsigned char*>(pixels.data())));
        assets.Write(path, "");
        std::filesystem::rename(assets / "user/picture.png", assets.Root() / path);
    }

    support::TGlCaptureRig capture;
    std::unique_ptr<TAssetManager> textures;
};

TEST_F(XSellCaptureTest, APanelOfThreeGamesMatchesTheStoredFrame) {
    Build("xsell/xsell.xml");
    Lua("SetupXSell()");
    // Windows begin 2D drawing in their own viewports, as in a frame of the window manager.
    const support::FramePng frame = capture.Capture(0xFF000000u, [&] {
        capture.Renderer().End2d();
        dialog->DrawTree(0);
        capture.Renderer().Begin2d();
    });
    EXPECT_EQ(log.Count("rror"), 0u) << log.Text();
    EXPECT_TRUE(support::MatchesStoredFrame(frame, kStoredFrame));
}

} // namespace
} // namespace TS50
