// The in-level editor through the program, with the setting "cheat" on: F5 over level 1, the day's
// clock of the display dragged to another cell and saved with S into a copy of the
// draw-specification files, R putting it back where the loaded files had it, and F5 again leaving
// the level's tree as it was.
#include <gtest/gtest.h>

#include "tests/game/driver/DrivenGame.h"

#include <filesystem>
#include <string>

namespace fs = std::filesystem;

namespace {

TEST(EditorTest, TheEditorMovesSavesAndRestoresAPartOfTheLevel) {
    DrivenGame game(TS_EDITOR_DRIVER, "editor");
    const fs::path copies = game.File("specifications");
    fs::create_directories(copies);
    ASSERT_EQ(game.Run({{"TS_EDIT_FOLDER", copies.string()}}, {"options=cheat=1"}), 0) << game.Report();
    EXPECT_EQ(game.Output(),
              "level 1 shown; the clock at (285, 28), stored at (-227, -356); 1 child of the main entity, "
              "the tutorial under it, EDIT_MODE not shown\n"
              "editor on; 1 child of the main entity, the tutorial elsewhere, EDIT_MODE shown\n"
              "picked hud_bar_time, the clock at (340, 91)\n"
              "saved; stored at (-172, -293)\n"
              "restored; the clock at (285, 28)\n"
              "editor off; 1 child of the main entity, the tutorial under it, EDIT_MODE_OF shown\n"
              "quit asked\n"
              "exit 0\n")
        << game.Report();
    EXPECT_EQ(game.LogFaults(), "");
}

} // namespace
