/*
 * Drives the platform facade, TPlatform, over a null window system whose counters and lists show
 * what was asked of it. Fixture tests feed in raw input or mode changes through Data() and then
 * look at the events in gEvents, the device events in TDeviceLog or the settings. Some events are
 * dispatched at once and others are queued, so a test that expects a queued one has to call
 * DrainEvents first. Fake subsystems take the place of sound, renderer and the like once a test
 * binds them to the engine's services.
 */
#include "core/base/TEngineServices.h"
#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/TDeviceListener.h"
#include "core/system/TKeyCode.h"
#include "core/system/TLoader.h"
#include "core/system/TNullPlatformData.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/support/TFakeSubsystems.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include <string>
#include <vector>

using namespace TS50;

namespace {
// RecordEvent is a free function with no object to keep these in, so they are globals; SetUp
// resets both, because a test may leave the answer at false.
std::vector<TEvent> gEvents;
bool gEventAnswer = true;

// Keeps a copy of the event, so the record does not depend on how long the pointer stays good.
bool RecordEvent(TEvent* event) {
    gEvents.push_back(*event);
    return gEventAnswer;
}

class TDeviceLog : public TDeviceListener {
public:
    void OnDeviceEvent(int event) override { events.push_back(event); }
    std::vector<int> events;
};

// A running platform facade over the null window system.
class PlatformTest : public ::testing::Test {
protected:
    // The callback and the listener are set before Initialise takes the data over, so nothing sent
    // during start-up is missed.
    void SetUp() override {
        gEvents.clear();
        gEventAnswer = true;
        auto data = std::make_unique<TNullPlatformData>(str(commandLine), true);
        data->GetCallbacks().event = &RecordEvent;
        data->SetDeviceListener(&devices);
        platform.Initialise(std::move(data));
    }
    void TearDown() override { platform.Shutdown(); }

    // The cast holds because SetUp handed the facade a TNullPlatformData. Use it only between
    // SetUp and TearDown, while the facade has its data.
    TNullPlatformData& Data() { return static_cast<TNullPlatformData&>(*platform.GetPlatformData()); }
    std::vector<int> Kinds() const {
        std::vector<int> kinds;
        for (const TEvent& event : gEvents)
            kinds.push_back(event.kind);
        return kinds;
    }

    const char* commandLine = "";
    // Declared before the platform, whose data points to it: members are destroyed in reverse
    // order, so the log outlives its user.
    TDeviceLog devices;
    support::TFakeSubsystems subsystems;
    TPlatform platform;
};

class HostedPlatformTest : public PlatformTest {
protected:
    // The hosted state is set after Initialise, so start-up itself runs just as it does for the
    // plain fixture.
    void SetUp() override {
        PlatformTest::SetUp();
        Data().SetHosted(true, true);
    }
};
} // namespace

// One side of the buffer grows to give it the display's shape and the other stays. A wider display
// widens it, 600 * 1680 / 1050 = 960, and a narrower one makes it taller, 800 * 1024 / 1280 = 640.
// Shapes closer than 0.05 count as equal: 640 / 490 = 1.306 is near enough to 1.333, while 640 /
// 500 = 1.28 is not.
TEST(Letterbox, BackBufferForDisplayShapes) {
    struct Case {
        int displayWidth, displayHeight, width, height, bufferWidth, bufferHeight;
    };
    const Case cases[] = {
        {1680, 1050, 800, 600, 960, 600}, // 16:10
        {1024, 768, 800, 600, 800, 600},  // 4:3: nothing changes
        {1280, 1024, 800, 600, 800, 640}, // 5:4
        {1366, 768, 800, 600, 1067, 600}, // 1067.19 truncated
        {800, 600, 640, 490, 640, 490},   // within 0.05
        {800, 600, 640, 500, 666, 500},   // just past 0.05
    };
    for (const Case& c : cases) {
        int width = 0, height = 0;
        TPlatformData::ComputeLetterbox(c.width, c.height, c.displayWidth, c.displayHeight, width, height);
        EXPECT_EQ(width, c.bufferWidth) << c.displayWidth << "x" << c.displayHeight;
        EXPECT_EQ(height, c.bufferHeight) << c.displayWidth << "x" << c.displayHeight;
    }
}

// This frame takes 12 pixels of the width and 35 of the height, and what is left must be more than
// the game's size. A window as large as the display therefore does not fit, which is why such a
// mode becomes full screen in a later test.
TEST(Letterbox, WindowFitTestIsStrict) {
    const TWindowFrame frame{2, 2, 4, 4, 23};
    EXPECT_FALSE(TPlatformData::FitsDisplay(1024, 768, 1024, 768, frame));
    EXPECT_TRUE(TPlatformData::FitsDisplay(800, 600, 1024, 768, frame));
    EXPECT_FALSE(TPlatformData::FitsDisplay(1012, 600, 1024, 768, frame)); // 1024 - 12 is not > 1012
    EXPECT_TRUE(TPlatformData::FitsDisplay(1011, 600, 1024, 768, frame));
    EXPECT_FALSE(TPlatformData::FitsDisplay(800, 733, 1024, 768, frame)); // 768 - 12 - 23 = 733
}

TEST_F(PlatformTest, LetterboxedFullScreenMapsTheMouseIntoTheGameArea) {
    platform.SetDisplayMode(800, 600, true, true, 0);
    int width = 0, height = 0;
    Data().GetBackBufferSize(width, height);
    EXPECT_EQ(width, 960);
    EXPECT_EQ(height, 600);
    int x = -1, y = -1;
    // Half of the 960 - 800 = 160 extra columns lies on each side. The mouse loses this offset, so
    // window x 100 is game x 20, while y has no band and passes unchanged.
    Data().GetLetterboxOffset(x, y);
    EXPECT_EQ(x, 80);
    EXPECT_EQ(y, 0);
    Data().SetMouseFromWindow(100, 50);
    Data().GetMousePosition(x, y);
    EXPECT_EQ(x, 20);
    EXPECT_EQ(y, 50);
    bool full = false, letterbox = false;
    // The mode read back is the game's own size, not that of the wider buffer.
    platform.GetDisplayMode(&width, &height, &full, &letterbox, nullptr);
    EXPECT_EQ(width, 800);
    EXPECT_TRUE(full);
    EXPECT_TRUE(letterbox);
}

// Full screen on a display larger than the game: the back buffer is shown scaled up in the
// middle of the window, and a point of the window means the game's point under it.
TEST_F(PlatformTest, AWindowLargerThanTheBackBufferShowsItScaledAndTheMouseFollows) {
    // In full screen the window covers the display, so both sizes are changed together.
    Data().displayWidth = Data().clientWidth = 1280;
    Data().displayHeight = Data().clientHeight = 1024;
    struct Case {
        bool letterbox;
        TRect placement;
        int windowX, windowY, gameX, gameY;
    };
    // Plain, 1024x768 is scaled by 1.25 to 1280x960, which leaves (1024 - 960) / 2 = 32 rows above
    // and below; window y 512 is then (512 - 32) / 1.25 = 384. Letterboxed, the buffer is 1024x819
    // and fills the window, and its own band of 25 rows comes off after the scaling: 512 / 1.25 -
    // 25 = 384.6, cut to 384. In the last case the result is 0, not -1.
    const Case cases[] = {
        {false, TRect(0, 32, 1280, 992), 640, 512, 512, 384}, // bands above and below the game
        {false, TRect(0, 32, 1280, 992), 0, 32, 0, 0},
        {false, TRect(0, 32, 1280, 992), 1279, 991, 1023, 767},
        {true, TRect(0, 0, 1280, 1024), 640, 512, 512, 384}, // the buffer has the display's shape
        {true, TRect(0, 0, 1280, 1024), 0, 31, 0, 0},        // 31 / 1.25 - 25 = -0.2
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.letterbox ? "letterboxed" : "plain");
        platform.SetDisplayMode(1024, 768, true, c.letterbox, 0);
        EXPECT_EQ(Data().GetBufferPlacement(), c.placement);
        Data().SetMouseFromWindow(c.windowX, c.windowY);
        int x = -1, y = -1;
        Data().GetMousePosition(x, y);
        EXPECT_EQ(x, c.gameX) << c.windowX << "," << c.windowY;
        EXPECT_EQ(y, c.gameY) << c.windowX << "," << c.windowY;
    }
}

TEST_F(PlatformTest, DisplayModeCreatesOnceAndSendsDeviceEvents) {
    platform.SetDisplayMode(640, 480, false, false, 0);
    EXPECT_EQ(Data().windowsCreated, 1);
    EXPECT_FALSE(platform.IsFullScreen());
    // The first mode announces the new device and then a complete reset. The second mode adds only
    // the reset pair, which makes the 5 events counted below.
    EXPECT_EQ(devices.events, (std::vector<int>{kDeviceCreated, kDeviceResetBegin, kDeviceResetDone}));
    // A mode change leaves the loader on hold; the next load request ends that.
    EXPECT_TRUE(TLoader::PeekInstance()->IsPaused());

    // A window that does not fit the display becomes full screen.
    Data().displayWidth = 1024;
    Data().displayHeight = 768;
    platform.SetDisplayMode(1024, 768, false, false, 0);
    EXPECT_EQ(Data().windowsCreated, 1);
    EXPECT_TRUE(platform.IsFullScreen());
    EXPECT_FALSE(platform.CanStayWindowed());
    EXPECT_FALSE(platform.SetFullScreen(false)); // refused: stays full screen
    EXPECT_TRUE(platform.IsFullScreen());
    // Asking for the state already in force succeeds and sends no device event.
    EXPECT_TRUE(platform.SetFullScreen(true));
    EXPECT_EQ(devices.events.size(), 5u); // reset 1, 0 again; nothing for the refused switch
    EXPECT_GE(Data().timersStarted, 2);
}

TEST_F(PlatformTest, MultisampleFallsBackByTwo) {
    // Each failed creation lowers the level by two: 6 and 4 fail, 2 succeeds and 0 is not tried.
    // The level read back is the one obtained, not the one asked for.
    Data().supportedMultisample = {0, 2};
    platform.SetDisplayMode(640, 480, false, false, 6);
    std::vector<int> tried;
    for (const TDeviceSettings& settings : Data().deviceRequests)
        tried.push_back(settings.multisample);
    EXPECT_EQ(tried, (std::vector<int>{6, 4, 2}));
    int level = -1;
    platform.GetDisplayMode(nullptr, nullptr, nullptr, nullptr, &level);
    EXPECT_EQ(level, 2);

    // Cleared so that the count below covers this mode alone. Level 3 is replaced by 0 before the
    // first try; stepping down from it by two would give 1 and miss 0.
    Data().deviceRequests.clear();
    platform.SetDisplayMode(640, 480, false, false, 3); // not a level: none
    ASSERT_EQ(Data().deviceRequests.size(), 1u);
    EXPECT_EQ(Data().deviceRequests[0].multisample, 0);
}

TEST_F(PlatformTest, NoDeviceAtAllAsksTheGameToClose) {
    // With no level supported, even the last try at 0 fails. Listeners hear nothing, as no device
    // came to be. The game learns of it through the "shutdown" setting and through a queued close
    // event, which reaches the callback only when drained.
    Data().supportedMultisample = {};
    platform.SetDisplayMode(640, 480, false, false, 4);
    EXPECT_EQ(Data().deviceRequests.size(), 3u); // 4, 2, 0
    EXPECT_TRUE(devices.events.empty());
    EXPECT_STREQ(GetSetting("shutdown").CStr(), "1");
    Data().DrainEvents();
    EXPECT_EQ(Kinds(), (std::vector<int>{kEventClose}));
}

TEST_F(PlatformTest, KeysAndCharacters) {
    // Key 45 makes an event only with Shift held and Control up, where it means paste. Of these
    // four calls the last alone is recorded.
    Data().OnKeyDown(45, 0);                          // Insert alone
    Data().OnKeyDown(45, kModControl | kModExtended); // Control+Insert
    Data().OnKeyDown(45, kModShift | kModControl);    // Shift+Control+Insert
    Data().OnKeyDown(45, kModShift | kModExtended);   // Shift+Insert
    Data().OnKeyDown(116, 0);                         // F5
    // Keys pressed with Alt have entry points of their own, which add kModAlt to the modifiers
    // passed in. Releasing key 13 this way makes no event.
    Data().OnAltKeyDown('X', kModShift);
    Data().OnAltKeyUp('X', 0);
    Data().OnAltKeyUp(13, 0);
    // The high half is held back until the low half arrives: 0x10000 + (0x3D << 10) + 0x200 =
    // 0x1F600. The event carries the modifiers of the second call.
    Data().OnCharacter(0xD83D, 0); // a pair becomes one character
    Data().OnCharacter(0xDE00, kModShift);
    Data().OnCharacter(0xDC00, 0); // a stray low surrogate makes nothing
    Data().OnCharacter('a', 0);
    ASSERT_EQ(gEvents.size(), 6u);
    EXPECT_EQ(gEvents[0].kind, kEventKeyDown);
    EXPECT_EQ(gEvents[0].value, kKeyPaste);
    EXPECT_EQ(gEvents[0].modifiers, kModShift | kModExtended);
    EXPECT_EQ(gEvents[1].value, -96);
    EXPECT_EQ(gEvents[2].modifiers, kModShift | kModAlt);
    EXPECT_EQ(gEvents[3].kind, kEventKeyUp);
    EXPECT_EQ(gEvents[3].modifiers, kModAlt);
    EXPECT_EQ(gEvents[4].kind, kEventChar);
    EXPECT_EQ(gEvents[4].value, 0x1F600);
    EXPECT_EQ(gEvents[4].modifiers, kModShift);
    EXPECT_EQ(gEvents[5].value, 'a');
}

TEST_F(PlatformTest, MouseEventsAndCapture) {
    // Differs from the modifiers passed in below, so the checks can tell which of the two an event
    // carries.
    Data().keyboardModifiers = kModControl;
    Data().OnMouseButton(0, true, kModShift);
    EXPECT_TRUE(Data().mouseCaptured);
    Data().OnMouseButton(0, false, 0);
    EXPECT_FALSE(Data().mouseCaptured);
    Data().OnMouseButton(0, true, 0); // a double click is one more down
    Data().OnMouseButton(1, true, 0);
    Data().OnMouseButton(1, false, 0);
    Data().OnMouseButton(2, true, 0);
    Data().OnMouseButton(2, false, 0);
    Data().OnMouseButton(3, true, 0);
    Data().OnMouseButton(4, true, 0);
    Data().OnMouseButton(3, false, 0); // no event
    Data().OnMouseWheel(120, 0);
    Data().OnMouseWheel(0, 0);
    Data().OnMouseMove(0);
    Data().OnMouseHover();
    Data().OnMouseLeave();
    struct Expect {
        int kind, value;
    };
    // Kinds 1 and 3 are button 0 going down and up. Kind 2 covers the other buttons and the wheel,
    // told apart by value: button 1 gives 1 down and 0 up, button 2 gives 3 and 2, buttons 3 and 4
    // give 4 and 5 when pressed, and the wheel gives 6 for 120 and 7 for 0.
    const Expect expected[] = {{1, 0}, {3, 0}, {1, 0}, {2, 1}, {2, 0}, {2, 3}, {2, 2},
                               {2, 4}, {2, 5}, {2, 6}, {2, 7}, {4, 0}, {6, 0}, {5, 0}};
    ASSERT_EQ(gEvents.size(), std::size(expected));
    for (size_t i = 0; i < gEvents.size(); ++i) {
        EXPECT_EQ(gEvents[i].kind, expected[i].kind) << i;
        EXPECT_EQ(gEvents[i].value, expected[i].value) << i;
    }
    EXPECT_EQ(gEvents[0].modifiers, kModShift);
    EXPECT_EQ(gEvents[7].modifiers, kModControl); // extra buttons read the keyboard
    // The hover call passes no modifiers, so this event reads the keyboard as well.
    EXPECT_EQ(gEvents[12].modifiers, kModControl);

    gEvents.clear();
    // While the movie blocks the buttons, presses and wheel turns are swallowed but moves still
    // arrive, so one of the three calls is recorded.
    subsystems.movie.mouseButtonsBlocked = [] { return true; };
    TEngineServices::Get().movie.Bind(&subsystems.movie);
    Data().OnMouseButton(0, true, 0);
    Data().OnMouseWheel(1, 0);
    Data().OnMouseMove(0);
    EXPECT_EQ(Kinds(), (std::vector<int>{kEventMouseMove}));
}

TEST_F(PlatformTest, QueuedEventsWaitForTheDrainAndNeverQuit) {
    // False is the answer that makes the program quit; it is set here to show that queued events
    // do not act on it.
    gEventAnswer = false;
    Data().OnClose();
    Data().SetActive(false);
    Data().SetActive(false); // no change, no event
    EXPECT_TRUE(gEvents.empty());
    EXPECT_EQ(Data().GetQueuedEventCount(), 2u);
    EXPECT_FALSE(Data().DrainEvents());
    EXPECT_EQ(Kinds(), (std::vector<int>{kEventClose, kEventActivate}));
    EXPECT_TRUE(Data().quits.empty());

    // The same answer for an event dispatched at once quits with code 0.
    Data().OnKeyDown('A', 0);
    EXPECT_EQ(Data().quits, (std::vector<int>{0}));

    // The callback still answers false, yet this drain returns true: the result goes with the
    // window being active again, not with the callback's answer.
    Data().SetActive(true);
    EXPECT_TRUE(Data().DrainEvents());
}

TEST_F(PlatformTest, SoundPausesWhileInactiveOrDeviceAway) {
    std::vector<bool> pauses;
    subsystems.sound.setPaused = [&](bool paused) { pauses.push_back(paused); };
    TEngineServices::Get().sound.Bind(&subsystems.sound);
    Data().SetActive(false);
    Data().SetDevicePaused(true);
    Data().SetActive(true);
    Data().SetDevicePaused(false);
    // Sound runs only while the window is active and the device is there. Each of the four changes
    // sends the combined state again, even when it stays the same, and only the last leaves no
    // reason to pause.
    EXPECT_EQ(pauses, (std::vector<bool>{true, true, true, false}));
}

TEST_F(PlatformTest, SimulatedDeviceLossRunsTheRecoveryPath) {
    std::vector<bool> pauses;
    subsystems.sound.setPaused = [&](bool paused) { pauses.push_back(paused); };
    TEngineServices::Get().sound.Bind(&subsystems.sound);
    int restored = 0;
    subsystems.assets.restore = [&] { ++restored; };
    TEngineServices::Get().assets.Bind(&subsystems.assets);
    platform.SetDisplayMode(640, 480, false, false, 0);
    // The mode change sends device events and may restore assets, so both records start afresh
    // here. The pauses are not cleared: the check below also requires that the mode change left
    // the sound alone.
    devices.events.clear();
    restored = 0;
    Data().SimulateDeviceLoss();
    EXPECT_EQ(devices.events, (std::vector<int>{kDeviceLost, kDeviceResetBegin, kDeviceResetDone}));
    EXPECT_EQ(restored, 1);
    EXPECT_EQ(pauses, (std::vector<bool>{true, false}));
    EXPECT_TRUE(TLoader::PeekInstance()->IsPaused());
}

TEST_F(PlatformTest, AltEnterTogglesFullScreen) {
    platform.SetDisplayMode(640, 480, false, false, 0);
    Data().OnAltKeyDown(13, 0);
    EXPECT_TRUE(platform.IsFullScreen());
    // The switch itself is immediate, but its event is queued and reaches the callback only here.
    Data().DrainEvents();
    ASSERT_FALSE(gEvents.empty());
    EXPECT_EQ(gEvents.back().kind, kEventFullScreen);
    EXPECT_EQ(gEvents.back().value, 1);
}

// In a host's window the key combination neither switches the mode nor queues an event.
TEST_F(HostedPlatformTest, AltEnterDoesNothingWhenHosted) {
    platform.SetDisplayMode(640, 480, false, false, 0);
    Data().OnAltKeyDown(13, 0);
    EXPECT_FALSE(platform.IsFullScreen());
    EXPECT_EQ(Data().GetQueuedEventCount(), 0u);
}

// The scheme must stand at the very start of the text, in upper or lower case. An address behind
// "-x" is therefore refused, so it cannot reach the started program as an option. Refused texts
// start nothing.
TEST_F(PlatformTest, OpensOnlyWebAddresses) {
    EXPECT_TRUE(platform.OpenUrl("https://example.org/a?b=c"));
    EXPECT_TRUE(platform.OpenUrl("HTTP://example.org"));
    EXPECT_FALSE(platform.OpenUrl("file:///etc/passwd"));
    EXPECT_FALSE(platform.OpenUrl("-x http://example.org"));
    EXPECT_FALSE(platform.OpenUrl("javascript:alert(1)"));
    EXPECT_EQ(Data().startedPrograms, (std::vector<str>{str("xdg-open https://example.org/a?b=c"),
                                                        str("xdg-open HTTP://example.org")}));
}

TEST_F(PlatformTest, StartUpSettingsAndTime) {
    // Start-up sets these to 512 * 1024 * 1024 and 52 * 1024 * 1024; a later SetSetting replaces
    // the value.
    EXPECT_STREQ(GetSetting("memorymax").CStr(), "536870912");
    EXPECT_STREQ(GetSetting("virtualvram").CStr(), "54525952");
    SetSetting("memorymax", "100");
    EXPECT_STREQ(GetSetting("memorymax").CStr(), "100");
    SetSetting("viewportscale", "2.0");
    float scale = 0;
    Data().GetViewportScale(scale);
    EXPECT_FLOAT_EQ(scale, 2.0f);
    EXPECT_NE(TLoader::PeekInstance(), nullptr);
    EXPECT_EQ(TPlatform::PeekInstance(), &platform);
    EXPECT_EQ(ResolvePath("__systemcursor__.png", true).CharAt(0), unsigned('&')); // a memory file

    uint32_t hostPaused = 0;
    subsystems.host.pausedTime = [&] { return hostPaused; };
    TEngineServices::Get().host.Bind(&subsystems.host);
    const uint32_t before = platform.GetTime();
    // The host's paused time is subtracted in unsigned 32-bit arithmetic, so taking off slightly
    // too much gives a time just under 2^32 instead of a negative one.
    hostPaused = before + 10; // more than has passed: the time wraps
    EXPECT_GT(platform.GetTime(), 0xF0000000u);
}

TEST_F(PlatformTest, RandomNumbers) {
    for (int i = 0; i < 1000; ++i) {
        const float f = platform.RandFloat();
        EXPECT_GE(f, 0.0f);
        EXPECT_LT(f, 1.0f);
        // Both bounds belong to the range, so 3 and 5 are valid draws.
        const int r = platform.RandRange(3, 5);
        EXPECT_GE(r, 3);
        EXPECT_LE(r, 5);
    }
    // The largest draws still give a float below 1.
    EXPECT_LT(TPlatform::UnitFloat(0xFFFFFFFFu), 1.0f);
    // Floats just below 2^32 are 256 apart. This value lies halfway between the last of them and
    // 2^32 and rounds to the even one, 2^32, so a plain division by 2^32 would give exactly 1. It
    // is the smallest draw for which that happens.
    EXPECT_LT(TPlatform::UnitFloat(0xFFFFFF80u), 1.0f);
    EXPECT_EQ(TPlatform::UnitFloat(0), 0.0f);
    EXPECT_FLOAT_EQ(TPlatform::UnitFloat(0x80000000u), 0.5f);
}

TEST(PlatformShutdown, ClearsTheFacadeAndSettings) {
    std::vector<std::string> order;
    support::TFakeSubsystems subsystems;
    subsystems.windows.deleteManager = [&] { order.push_back("window manager"); };
    subsystems.windows.destroyTextDrawer = [&] { order.push_back("text drawer"); };
    // This entry and the one for the assets also note what still exists at that moment. The
    // expected list has the short forms, so the loader must be gone before the renderer is
    // destroyed, and the facade must be unreachable before the assets are removed.
    subsystems.renderer.destroy = [&] {
        order.push_back(TLoader::PeekInstance() ? "renderer with loader" : "renderer");
    };
    subsystems.sound.remove = [&] { order.push_back("sound"); };
    subsystems.assets.remove = [&] {
        order.push_back(TPlatform::PeekInstance() ? "assets with facade" : "assets");
    };
    subsystems.online.postMetrics = [&] { order.push_back("metrics"); };
    subsystems.BindAll();
    {
        TPlatform platform;
        platform.Initialise(std::make_unique<TNullPlatformData>());
        SetSetting("somekey", "1");
        platform.Shutdown();
        EXPECT_EQ(TPlatform::PeekInstance(), nullptr);
    }
    EXPECT_EQ(order, (std::vector<std::string>{"window manager", "text drawer", "renderer", "sound", "assets",
                                               "metrics"}));
    // Shutdown clears the settings too, and a missing setting reads as empty text.
    EXPECT_STREQ(GetSetting("somekey").CStr(), "");
}

TEST(DataFolders, UserCommonDesktopAndWorkingFolder) {
    TPosixFileSystem::BindDefault(); // the data folders follow the desktop's rules
    namespace fs = std::filesystem;
    const fs::path home = fs::path(TS_BINARY_DIR) / "test-home" / "data-folders";
    // Folders left by an earlier run would hide a failure to create them.
    fs::remove_all(home);
    const fs::path work = home / "work dir";
    fs::create_directories(work);
    // Points the data folders into the build tree, so the test does not write among the user's own
    // files.
    setenv("XDG_DATA_HOME", (home / "data").c_str(), 1);
    // ResolveDataFolders moves the whole process to the "-wd=" folder. The old one is kept and put
    // back below, because later tests run in the same process.
    const fs::path before = fs::current_path();
    SetSetting("programdir", "/opt/game/");
    SetSetting("gamename", "Folder Game");
    SetSetting("publisher", "Maker");

    // The folder's name contains a space, so the quoted value has to be read as one piece.
    const std::string commandLine = "-x -wd=\"" + work.string() + "\" -y";
    TNullPlatformData data{str(commandLine.c_str())};
    data.ResolveDataFolders();
    EXPECT_STREQ(data.GetUserFolder().CStr(), (home / "data" / "Maker" / "Folder Game").c_str());
    EXPECT_STREQ(data.GetCommonFolder().CStr(), (home / "data" / "Maker" / "common" / "Folder Game").c_str());
    EXPECT_EQ(fs::current_path(), work);
    EXPECT_STREQ(GetSetting("userdata").CStr(), data.GetUserFolder().CStr());
    // This setting comes from the program folder; "-wd=" moves the process but does not change it.
    EXPECT_STREQ(GetSetting("workingdir").CStr(), "/opt/game/assets/");
    fs::current_path(before);

    // Hosted without "-pq=": everything stays in the program folder.
    TNullPlatformData hosted{str("--axtest")};
    hosted.SetHosted(true, true);
    hosted.ResolveDataFolders();
    // The user folder drops the closing slash of "programdir", while the desktop folder keeps it.
    EXPECT_STREQ(hosted.GetUserFolder().CStr(), "/opt/game");
    EXPECT_STREQ(hosted.GetDesktopFolder().CStr(), "/opt/game/");
    ClearSettings();
}

namespace {
// Builds a spreadsheet with one row: the first cell is the string's key and the second its text.
// Both go in unescaped, so they must not contain XML markup characters.
std::string Workbook(const char* label, const char* text) {
    return std::string(
               "<?xml version=\"1.0\"?>\n<Workbook xmlns=\"urn:schemas-microsoft-com:office:spreadsheet\">"
               "<Worksheet ss:Name=\"S\"><Table><Row><Cell><Data ss:Type=\"String\">") +
           label + "</Data></Cell><Cell><Data ss:Type=\"String\">" + text +
           "</Data></Cell></Row></Table></Worksheet></Workbook>\n";
}
} // namespace

TEST(PlatformStartUp, CommandLineSettingsAndUserStringTables) {
    TPosixFileSystem::BindDefault(); // the data folders follow the desktop's rules
    namespace fs = std::filesystem;
    const fs::path home = fs::path(TS_BINARY_DIR) / "test-home" / "startup-strings";
    fs::remove_all(home);
    setenv("XDG_DATA_HOME", home.c_str(), 1);
    SetSetting("gamename", "Strings Game");
    SetSetting("publisher", "Maker");
    SetSetting("memorymax", "1"); // as if the settings file had set it

    auto data = std::make_unique<TNullPlatformData>(str("-url=http://example.org/get --stringtest"));
    // Resolved before Initialise, because the files below need the user folder to exist and have
    // to be in it when start-up looks for string tables.
    data->ResolveDataFolders();
    const fs::path user = data->GetUserFolder().CStr();
    // Each stream is a temporary, so its file is written out and closed by the end of the
    // statement, before start-up reads it.
    std::ofstream(user / "strings_fr.xml") << Workbook("FR", "bonjour");
    std::ofstream(user / "stringsx.txt") << Workbook("TXT", "text");
    std::ofstream(user / "mystrings.xml") << Workbook("MY", "mine");

    TPlatform platform;
    platform.Initialise(std::move(data));
    EXPECT_STREQ(GetSetting("downloadurl").CStr(), "http://example.org/get");
    EXPECT_STREQ(GetSetting("stringtest").CStr(), "1");
    // The start-up value wins over the one set earlier, while "gamename" keeps what it had.
    EXPECT_STREQ(GetSetting("memorymax").CStr(), "536870912");
    EXPECT_STREQ(GetSetting("gamename").CStr(), "Strings Game");
    TStringTable* table = platform.GetStringTable();
    ASSERT_NE(table, nullptr);
    // A user table is taken when its name begins with "strings" and ends in ".xml". Of the three
    // files, stringsx.txt fails on the ending and mystrings.xml on the beginning.
    EXPECT_TRUE(table->HasString("FR"));
    EXPECT_FALSE(table->HasString("TXT"));
    EXPECT_FALSE(table->HasString("MY"));
    platform.Shutdown();
}
