// The in-level editor over a small tree of pictures: nothing before its F5, picking (an unnamed
// picture picks its nearest named ancestor), dragging snapped to the cells or freely, hiding, the
// grid, and saving into the draw-specification files and restoring from them.
#include "core/system/TKeyCode.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KStageEdit.h"
#include "game/level/KTutorial.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "tests/support/TTestFolder.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

constexpr int kF5 = kKeyF1 + 4;

// One tutorial state whose pop-up holds a single named text. The editor puts its information into
// one such text and its messages into another; TextIn reads them back by state id and text name.
std::string Box(const char* id, const char* text) {
    return std::string("<state id='") + id +
           "'><location><x>512</x><y>110</y></location><popupdata>"
           "<background>pics/box</background><text drawSpec='" +
           text + "'><sizeRect><w>100</w><h>20</h></sizeRect></text></popupdata></state>";
}

// The tree is the root, the editor, the tutorial, then box, lamp and stray. box gets its place of
// 100, 100 from the included file and lamp its 300, 200 from the main one, so a test can tell
// which file a save wrote.
class StageEditTest : public ::testing::Test {
protected:
    // The pictures and the tutorial's file are written before rig.Load(), the draw specifications
    // after it, hence the Index() that follows them. LoadFile() has to come before
    // ApplyDrawSpec(), which takes the places from what it loaded.
    void SetUp() override {
        rig.WriteImage("pics/box.png", 8, 8, 0xFFFFFFFFu);
        rig.List("pics/box", "image");
        rig.WriteImage("pics/block.png", 20, 20, 0xFF3060C0u);
        rig.List("pics/block", "image");
        rig.WriteFile("tutorial.xml", "<file><tutorial>" + Box("editPopUp", "tab_textedit") +
                                          Box("CHEAT_TAB", "tab_textInfo") + "</tutorial></file>");
        rig.Load();
        // The editor's files: the main one and the one it includes.
        rig.Assets().Write("drawspecification.xml", "<version><includes><file>specs/floor</file></includes>"
                                                    "<specification id='lamp'><position_x>300</position_x>"
                                                    "<position_y>200</position_y></specification></version>");
        rig.Assets().Write("specs/floor.xml", "<version><specification id='box'><position_x>100</position_x>"
                                              "<position_y>100</position_y></specification></version>");
        rig.Assets().Index();
        KDataDrawSpecification::GetInstance()->LoadFile("drawspecification.xml", true);

        tutorial = KTutorial::GetInstance();
        tutorial->Load();
        // box > an unnamed picture; lamp, a named picture; a picture with no named ancestor.
        box = std::make_shared<KEntityDisplay>();
        tutorial->AddChild(box, 0);
        box->ApplyDrawSpec("box");
        box->AddChild(CreateSprite("pics/block"), 0);
        lamp = CreateSprite("pics/block");
        tutorial->AddChild(lamp, 0);
        lamp->ApplyDrawSpec("lamp");
        stray = CreateSprite("pics/block");
        tutorial->AddChild(stray, 0);
        stray->SetPosition(TVec2(500, 500));

        // As the main entity's F5 puts it in.
        editor = std::make_shared<KStageEdit>("drawspecification.xml", tutorial);
        rig.Root()->AddChild(editor, 0);
        editor->AddChild(tutorial, 0);
        rig.Draw();
    }
    void TearDown() override {
        editor.reset();
        KGameLogic::ClearInstances();
    }

    // Gives "(hidden)" for a pop-up without a parent and "(none)" for a text that is not there, so
    // a comparison fails with a readable word and not on a null pointer.
    static str TextIn(const char* popup, const char* name) {
        const std::shared_ptr<KEntityDisplay> box = KTutorial::GetInstance()->GetPopup(popup);
        if (!box || !box->GetParent()) return "(hidden)";
        auto text = std::dynamic_pointer_cast<KGameTextSprite>(box->FindChild(name, -1));
        return text ? text->GetText() : str("(none)");
    }
    // A press, a move and a release, as the tree hands them on.
    void Drag(int x, int y, int toX, int toY) {
        rig.Root()->DispatchMouseDown(x, y);
        rig.Root()->DispatchMouseMove(toX, toY);
        rig.Root()->DispatchMouseUp(toX, toY);
        rig.Draw();
    }

    // Declared first, so it is built before the pointers below and destroyed after them.
    TGameRig rig{"stageedit"};
    std::shared_ptr<KTutorial> tutorial;
    std::shared_ptr<KEntityDisplay> box, lamp, stray;
    std::shared_ptr<KStageEdit> editor;
};

// The return values tell whether the editor took an event: before F5 the press, the move and H
// come back false, the release true.
TEST_F(StageEditTest, BeforeItsF5TheEditorIgnoresEverythingButReleasesAndTheInformation) {
    EXPECT_FALSE(editor->OnMouseDown(100, 100));
    EXPECT_FALSE(editor->GetSelection());
    EXPECT_FALSE(editor->OnMouseMove(95, 30));
    EXPECT_FALSE(editor->OnKeyDown('H'));
    EXPECT_FALSE(editor->IsGridShown());
    EXPECT_TRUE(editor->OnMouseUp(95, 30));
    rig.Step();
    // The cells are 40 by 26 pixels: 95 / 40 gives column 2 and 30 / 26 gives row 1, both counted
    // from 0.
    EXPECT_EQ(TextIn("editPopUp", "tab_textedit"), str("X = 95 Y = 30\nGridX = 2 GridY = 1\nPriority: 0"));

    EXPECT_FALSE(editor->OnKeyDown(kF5)) << "the F5 that starts it goes on";
    EXPECT_TRUE(editor->IsActive());
    EXPECT_TRUE(editor->OnKeyDown(kF5));
    EXPECT_FALSE(editor->IsActive());
}

TEST_F(StageEditTest, APickDragsTheNamedEntitySnappedToCellCentresOrKeepingItsOffset) {
    editor->OnKeyDown(kF5);
    // The press on box's unnamed picture picks box; snapped, the pointer's cell centre.
    rig.Root()->DispatchMouseDown(100, 100);
    EXPECT_EQ(editor->GetSelection(), box);
    EXPECT_TRUE(editor->OnMouseMove(57, 40));
    // 57 / 40 is column 1, with its centre at 40 + 20 = 60; 40 / 26 is row 1, with its centre at
    // 26 + 13 = 39.
    EXPECT_EQ(box->GetWorldPosition(), TVec2(60, 39));
    EXPECT_TRUE(editor->OnMouseUp(57, 40));
    EXPECT_FALSE(editor->GetSelection());
    rig.Step();
    // The release has cleared the selection, yet the text still lists box, at its snapped place.
    EXPECT_EQ(TextIn("editPopUp", "tab_textedit"), str("X = 57 Y = 40\nGridX = 1 GridY = 1\nPriority: "
                                                       "0\nSelected Items:\nx = 60 y = 39\nDrawSpec:\nbox"));

    // G switches the snapping off for the drag that follows.
    EXPECT_TRUE(editor->OnKeyDown('G'));
    EXPECT_EQ(TextIn("CHEAT_TAB", "tab_textInfo"), str("Move changed."));
    rig.Draw();
    // Grabbed 2 pixels right of and below box's place of 60, 39, so the pointer at 100, 100 leaves
    // it at 98, 98; snapped, it would land on 100, 91.
    Drag(62, 41, 100, 100);
    EXPECT_EQ(box->GetWorldPosition(), TVec2(98, 98)) << "free: the grab offset stays";

    // A picture with no named ancestor picks nothing.
    rig.Root()->DispatchMouseDown(500, 500);
    EXPECT_FALSE(editor->GetSelection());
    EXPECT_TRUE(editor->OnMouseMove(10, 10)) << "a move without a selection is taken";
    EXPECT_EQ(stray->GetPosition(), TVec2(500, 500));
}

TEST_F(StageEditTest, ControlAndAPressHidesAnEntityForGood) {
    editor->OnKeyDown(kF5);
    EXPECT_TRUE(editor->OnKeyDown(kKeyControl));
    // With Control down the press hides lamp and selects nothing.
    rig.Root()->DispatchMouseDown(300, 200);
    EXPECT_FALSE(lamp->IsVisible());
    EXPECT_TRUE(editor->IsHidden(lamp));
    EXPECT_FALSE(editor->GetSelection());
    EXPECT_FALSE(editor->OnKeyUp(kKeyControl));
    rig.Root()->DispatchMouseUp(300, 200);
    rig.Draw();
    // This press comes without Control, at the same place, so it would pick lamp if being hidden
    // did not rule it out.
    rig.Root()->DispatchMouseDown(300, 200);
    EXPECT_FALSE(editor->GetSelection()) << "a hidden entity is not picked again";
}

TEST_F(StageEditTest, SavingWritesTheFilesThatHoldTheIdsAndRRestoresTheLoadedPlaces) {
    editor->OnKeyDown(kF5);
    const std::string mainBefore = rig.Assets().Read("drawspecification.xml");
    const std::string floorBefore = rig.Assets().Read("specs/floor.xml");
    // Both drags snap, as G was not pressed: box ends at 60, 39 and lamp at 420, 299, the centre
    // of column 10 and row 11.
    Drag(100, 100, 57, 40);
    Drag(300, 200, 400, 300);

    // Control and S with nothing selected: nothing at all.
    editor->OnKeyDown(kKeyControl);
    // The key counts as taken although nothing is written or shown.
    EXPECT_TRUE(editor->OnKeyDown('S'));
    editor->OnKeyUp(kKeyControl);
    EXPECT_EQ(rig.Assets().Read("drawspecification.xml"), mainBefore);
    EXPECT_EQ(rig.Assets().Read("specs/floor.xml"), floorBefore);
    EXPECT_EQ(TextIn("CHEAT_TAB", "tab_textInfo"), str("(hidden)"));

    // Control and S while dragging: only the selection.
    rig.Root()->DispatchMouseDown(60, 39);
    // The save has to come while the press is held, since the release drops the selection.
    editor->OnKeyDown(kKeyControl);
    editor->OnKeyDown('S');
    editor->OnKeyUp(kKeyControl);
    rig.Root()->DispatchMouseUp(60, 39);
    EXPECT_EQ(TextIn("CHEAT_TAB", "tab_textInfo"), str("Saved selected box"));
    EXPECT_NE(rig.Assets().Read("specs/floor.xml").find("<position_x>60</position_x>"), std::string::npos);
    // box came from the included file, so its place goes back there and the main file must not
    // gain an entry for it.
    EXPECT_EQ(rig.Assets().Read("drawspecification.xml").find("id=\"box\""), std::string::npos);
    EXPECT_NE(rig.Assets().Read("drawspecification.xml").find("<position_x>300</position_x>"),
              std::string::npos)
        << "lamp was not selected";

    // S without Control saves the entities whether selected or not, so lamp's new place is written
    // now.
    EXPECT_TRUE(editor->OnKeyDown('S'));
    EXPECT_EQ(TextIn("CHEAT_TAB", "tab_textInfo"), str("Saved"));
    EXPECT_NE(rig.Assets().Read("drawspecification.xml").find("<position_x>420</position_x>"),
              std::string::npos)
        << rig.Assets().Read("drawspecification.xml");

    // R goes by the places loaded in SetUp, not by the files, which hold 60 and 420 by now.
    EXPECT_TRUE(editor->OnKeyDown('R'));
    EXPECT_EQ(box->GetPosition(), TVec2(100, 100)) << "the places loaded before the save";
    EXPECT_EQ(lamp->GetPosition(), TVec2(300, 200));
}

TEST_F(StageEditTest, AnIncludeOutsideTheAssetFolderIsNotWritten) {
    const std::filesystem::path outside = rig.Assets() / "x.xml";
    const std::string untouched = "<version><specification id='box'><position_x>1</position_x>"
                                  "<position_y>1</position_y></specification></version>";
    std::ofstream(outside) << untouched;
    // Includes are named without ".xml": "../x" stands for "../x.xml", as the log line below
    // shows.
    rig.Assets().Write("escape.xml", "<version><includes><file>../x</file></includes></version>");
    rig.Assets().Index();
    // This second editor is not put into the tree, so it is driven by direct calls, and it needs
    // an F5 of its own.
    auto escaping = std::make_shared<KStageEdit>("escape.xml", tutorial);
    escaping->OnKeyDown(kF5);
    // Differs from the 1, 1 in the outside file, so a write would show in the comparison.
    box->SetPosition(TVec2(7, 7));
    escaping->OnKeyDown('S');
    EXPECT_EQ(TTestFolder::ReadText(outside), untouched);
    // The log line tells a refused save from one that was not tried at all.
    EXPECT_EQ(rig.LogCount("refusing to save to \"../x.xml\""), 1u) << rig.Log();
    std::filesystem::remove(outside);
}

TEST_F(StageEditTest, TheGridIsBuiltOnceAndAttachedAndDetachedByH) {
    editor->OnKeyDown(kF5);
    editor->OnKeyDown('H');
    const std::shared_ptr<KEntityDisplay> grid = editor->GetGrid();
    ASSERT_TRUE(grid);
    EXPECT_EQ(grid->GetParent(), editor);
    const std::shared_ptr<KEntityDisplay> picture = grid->FindChild("grid", -1);
    ASSERT_TRUE(picture);
    EXPECT_EQ(picture->GetPosition(), TVec2(492, 371));
    // The second H takes the grid out of the tree while the editor keeps hold of it; the third
    // puts the same object back.
    editor->OnKeyDown('H');
    EXPECT_FALSE(grid->GetParent());
    EXPECT_EQ(editor->GetGrid(), grid);
    editor->OnKeyDown('H');
    EXPECT_EQ(editor->GetGrid(), grid) << "the same grid again";
    EXPECT_EQ(grid->GetParent(), editor);

    // The red lines fall on the cells' edges.
    const FramePng frame = rig.Draw();
    // The pixels lie row by row; the mask drops the top byte and leaves the colour.
    const auto at = [&](int x, int y) {
        return frame.pixels[static_cast<size_t>(y * frame.width + x)] & 0xFFFFFFu;
    };
    // A column's edge at x = 40 and a row's edge at y = 26 are red, so the drawn cells are the
    // ones the snapping uses. The point 60, 100 lies in mid-column, between the row edges at 78
    // and 104.
    EXPECT_EQ(at(40, 100), 0xFF0000u);
    EXPECT_EQ(at(100, 26), 0xFF0000u);
    EXPECT_NE(at(60, 100), 0xFF0000u);
}

} // namespace
