// The movie host over a scriptable player control (platform/host's fake) and over this platform's
// control, which is never installed: the version check, the FlashVars text, the movie's file,
// variables, stopping, and the window script's movie functions failing cleanly.
#include "core/base/TEngineServices.h"
#include "core/online/TFlashHost.h"
#include "core/online/TMovieLink.h"
#include "core/script/TWindowScript.h"
#include "core/system/Settings.h"
#include "core/system/TPlatform.h"
#include "core/system/TStringTable.h"
#include "platform/host/TFakeFlashControl.h"
#include "platform/host/TNullFlashControl.h"
#include "platform/posix/TPosixFileSystem.h"
#include "tests/support/TReadyPlatformData.h"
#include "tests/support/TTestFolder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace TS50 {
namespace {

namespace fs = std::filesystem;

// Makes a one-sheet spreadsheet XML with a row for each pair, the label's cell before the value's.
// Texts go in as they stand, so a caller must pass them already escaped, as "1&amp;2" is below.
std::string Workbook(const std::vector<std::pair<const char*, const char*>>& rows) {
    std::string text = "<?xml version=\"1.0\"?><Workbook><Worksheet><Table>";
    for (const auto& [label, value] : rows)
        text += std::string("<Row><Cell><Data>") + label + "</Data></Cell><Cell><Data>" + value +
                "</Data></Cell></Row>";
    return text + "</Table></Worksheet></Workbook>";
}

// A started platform whose current folder is the test's program folder, with a movie file in its
// "assets" folder.
class FlashHostTest : public ::testing::Test {
protected:
    // The old current folder has to be read before it is changed, since TearDown goes back to it.
    // The movie's folder is made first because an ofstream creates no folders.
    void SetUp() override {
        TPosixFileSystem::BindDefault();
        fs::create_directories(folder / "assets");
        std::ofstream(folder / "assets" / "intro.swf") << "movie";
        previous = fs::current_path();
        fs::current_path(folder.Path());
        platform.Initialise(std::make_unique<support::TReadyPlatformData>());
        // StoppingGivesTheMouseAndTheCursorBackOnce sets this to "1" and then expects no movie to
        // start, so each test begins from "0".
        SetSetting("dxbroken", "0");
    }
    // The movie is stopped while the platform is still up. The current folder is left here because
    // the members, the test folder among them, are destroyed only after TearDown.
    void TearDown() override {
        movies.Stop();
        platform.Shutdown();
        fs::current_path(previous);
    }

    // Dereferences the current platform data without a check, so it may be called only between
    // SetUp's Initialise and TearDown's Shutdown.
    bool CursorShown() const { return TPlatformData::PeekCurrent()->IsCursorVisible(); }

    support::TTestFolder folder{"movies"};
    fs::path previous;
    TPlatform platform;
    TFakeFlashControl control;
    // Built from control, so it must stay declared after it: members are constructed in this order
    // and destroyed in reverse.
    TMovieLink movies{control};
};

// With no required version set, FlashVars need player 6 (5 is refused), while without them 5 plays
// and 3 does not. A required version raises the bar: 5 fails against "6", and 7 against "8".
TEST_F(FlashHostTest, ThePlayerMustBeRecentEnoughForWhatTheMovieIsGiven) {
    const struct {
        bool flashVars;
        int version;
        const char* required;
        bool plays;
    } cases[] = {
        {true, 5, "", false}, {false, 5, "", true},  {false, 5, "6", false},
        {true, 6, "", true},  {false, 3, "", false}, {true, 7, "8", false},
    };
    for (const auto& c : cases) {
        control.majorVersion = c.version;
        SetSetting("flashmajorversion", c.required);
        // All cases share one control. The host dies at the end of each pass and must release it,
        // or the refused case after a playing one would still find it created.
        TFlashHost host("intro.swf", control);
        EXPECT_EQ(host.Play(false, c.flashVars, false), c.plays) << c.version << " " << c.required;
        // A refused movie leaves no control and the cursor as it was.
        EXPECT_EQ(control.IsCreated(), c.plays);
        EXPECT_EQ(CursorShown(), !c.plays);
    }
    EXPECT_TRUE(CursorShown());
}

TEST_F(FlashHostTest, TheMoviesFileAndFlagsReachThePlayerOverTheGameArea) {
    TFlashHost host("intro.swf", control);
    ASSERT_TRUE(host.Play(true, false, false));
    // The expected path is absolute with its links resolved, so the name alone or a relative path
    // would not match.
    EXPECT_EQ(control.texts["Movie"], fs::canonical(folder / "assets" / "intro.swf").string());
    EXPECT_TRUE(control.flags["Loop"]);
    // count looks without inserting, so it proves the entry was never set; reading it with []
    // would only show an empty text.
    EXPECT_EQ(control.texts.count("FlashVars"), 0u);
    EXPECT_TRUE(control.blockInput);
    host.Stop();

    // A movie found only outside "assets/" plays from there; one found nowhere does not play.
    std::ofstream(folder / "credits.swf") << "movie";
    TFlashHost outside("credits.swf", control);
    ASSERT_TRUE(outside.Play(false, false, false));
    EXPECT_EQ(control.texts["Movie"], fs::canonical(folder / "credits.swf").string());
    outside.Stop();
    TFlashHost missing("missing.swf", control);
    EXPECT_FALSE(missing.Play(false, false, false));
    // This holds only because outside was stopped above: the hosts share the control.
    EXPECT_FALSE(control.IsCreated());
}

// In the first case the XML's "1&amp;2" is read as "1&2", and its "&" is then written as %26,
// giving "1%262". Left bare, it would look like the start of another variable. TITLE has no flash
// label and is dropped.
TEST_F(FlashHostTest, TheStringTablesFlashLabelsBecomeFlashVars) {
    const struct {
        std::vector<std::pair<const char*, const char*>> rows;
        const char* vars;
    } cases[] = {
        {{{"FLASH_name", "a b"}, {"FLASH_score", "1&amp;2"}, {"TITLE", "Lustrin"}}, "name=a%20b&score=1%262"},
        // Without any "FLASH_" label, the numbered ones go under their whole names.
        {{{"flash01_02", "x"}, {"TITLE", "Lustrin"}}, "flash01_02=x"},
        {{{"TITLE", "Lustrin"}}, ""},
    };
    for (const auto& c : cases) {
        TStringTable table;
        const std::string text = Workbook(c.rows);
        ASSERT_TRUE(
            table.LoadFromMemory(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size())));
        EXPECT_STREQ(TFlashHost::BuildFlashVars(table).CStr(), c.vars);
    }
    // StartMovie is given no table, so the label goes into the platform's own, and the player's
    // text shows that it was read from there.
    TStringTable* table = platform.GetStringTable();
    const std::string text = Workbook({{"FLASH_mvolume", "75"}});
    table->LoadFromMemory(reinterpret_cast<const uint8_t*>(text.data()), uint32_t(text.size()));
    // The first flag here asks for FlashVars; in TFlashHost::Play that flag comes second, after
    // the one for looping.
    ASSERT_TRUE(movies.StartMovie("intro.swf", true, false));
    EXPECT_EQ(control.texts["FlashVars"], "mvolume=75");
}

TEST_F(FlashHostTest, VariablesGoBetweenTheScriptAndAPlayingMovieOnly) {
    EXPECT_FALSE(movies.SetMovieVariable("level", "3"));
    EXPECT_STREQ(movies.GetMovieVariable("level", "none").CStr(), "none");
    ASSERT_TRUE(movies.StartMovie("intro.swf", false, false));
    EXPECT_TRUE(movies.SetMovieVariable("level", "3"));
    EXPECT_STREQ(movies.GetMovieVariable("level", "none").CStr(), "3");
    // A variable the movie does not define answers "undefined": the default is given instead.
    EXPECT_STREQ(movies.GetMovieVariable("unknown", "none").CStr(), "none");
    // A variable that exists but is empty also gives the default, so a script cannot tell it from
    // a missing one.
    control.variables["blank"] = "";
    EXPECT_STREQ(movies.GetMovieVariable("blank", "none").CStr(), "none");
    // The control still exists and "level" was set to "3", yet the default comes back: what counts
    // is that the movie is playing.
    control.playing = false;
    EXPECT_FALSE(movies.IsMoviePlaying());
    EXPECT_STREQ(movies.GetMovieVariable("level", "none").CStr(), "none");
}

TEST_F(FlashHostTest, StoppingGivesTheMouseAndTheCursorBackOnce) {
    // The last flag gives the mouse to the movie: the player's input is not blocked, and the
    // game's mouse buttons are.
    ASSERT_TRUE(movies.StartMovie("intro.swf", false, true));
    EXPECT_FALSE(control.blockInput);
    EXPECT_TRUE(movies.AreMouseButtonsBlocked());
    EXPECT_FALSE(CursorShown());
    movies.Stop();
    // The second call must change nothing, which the single destroy counted below confirms.
    movies.Stop();
    EXPECT_FALSE(movies.IsMovieReady());
    EXPECT_FALSE(movies.AreMouseButtonsBlocked());
    EXPECT_TRUE(CursorShown());
    EXPECT_EQ(control.creates, 1);
    EXPECT_EQ(control.destroys, 1);

    // Nothing plays while the 3D device is unusable.
    SetSetting("dxbroken", "1");
    EXPECT_FALSE(movies.StartMovie("intro.swf", false, false));
    // Still 1 from the first movie, so the refusal comes before a control is made.
    EXPECT_EQ(control.creates, 1);
}

TEST_F(FlashHostTest, WithoutAnInstalledPlayerStartingAMovieFailsCleanlyAndTheScriptGoesOn) {
    TNullFlashControl none;
    TMovieLink link(none);
    // The script's movie functions reach the link through this global service, not through the
    // fixture's own movies.
    TEngineServices::Get().movie.Bind(&link);
    {
        TWindowScript script;
        // Booleans pass through tostring so that they can be read back as string globals. "after"
        // is assigned last, so its value shows that no earlier call raised an error.
        ASSERT_EQ(
            script.DoLuaString("started = tostring(_StartMovie('intro.swf', true, true)) "
                               "ready = tostring(IsMovieReady()) playing = tostring(_IsMoviePlaying()) "
                               "value = _GetMovieVariable('x', 'fallback') "
                               "set = tostring(_SetMovieVariable('x', '1')) StopMovie() after = 'went on'"),
            0);
        for (const char* name : {"started", "ready", "playing", "set"})
            EXPECT_STREQ(script.GetGlobalString(name).CStr(), "false") << name;
        EXPECT_STREQ(script.GetGlobalString("value").CStr(), "fallback");
        EXPECT_STREQ(script.GetGlobalString("after").CStr(), "went on");
    }
    EXPECT_FALSE(link.IsMovieReady());
    EXPECT_TRUE(CursorShown());
    // The link is a local, so it must be unbound before it goes out of scope; the script that used
    // it is already gone.
    TEngineServices::Get().movie.Unbind(&link);
}

} // namespace
} // namespace TS50
