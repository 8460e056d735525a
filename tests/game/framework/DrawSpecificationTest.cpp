// Draw specifications: read from a main file with includes and link nodes, looked up by id,
// applied to entities, and positions saved back into the files they came from; names that would
// leave the asset folder are refused.
#include "game/framework/KDataDrawSpecification.h"

#include "game/framework/KEntityDisplay.h"
#include "tests/support/TAssetFolder.h"
#include "tests/support/TTraceLogCapture.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace TS50;

namespace {

using Spec = KDataDrawSpecification::sSpecification;

// The main file defines btnPlay and title itself, takes the shared values through a link node
// and includes a (which includes nested) and b.
const char* const kMain =
    "<version>\n"
    "<includes><one>specs/a</one><two>specs/b</two></includes>\n"
    "<specification id='btnPlay'><position_x>400</position_x><position_y>300</position_y>"
    "<linkNode id='shared'/></specification>\n"
    "<specification id='title'><rotation>45.7</rotation><absolute>0</absolute>"
    "<tintR>0.5</tintR><tintG>0.5</tintG><tintB>0.5</tintB></specification>\n"
    "<shared><scalex>2</scalex><alpha>0.25</alpha></shared>\n"
    "</version>\n";
// The repeated ids are deliberate: btnPlay also stands in the main file and logo stands here
// twice, each time with a different position_x, so the value that comes back shows which element
// won. The first logo gives all four tint parts but only the y half of its registration point.
const char* const kA =
    "<version><includes><i>specs/nested</i></includes>\n"
    "<specification id='btnPlay'><position_x>1</position_x></specification>\n"
    "<specification id='logo'><position_x>10</position_x><position_y>20</position_y>"
    "<regpointY>7</regpointY><tintR>0.1</tintR><tintG>0.2</tintG><tintB>0.3</tintB>"
    "<tintA>0.4</tintA><layer>5</layer><horizontalflip>1</horizontalflip></specification>\n"
    "<specification id='logo'><position_x>11</position_x></specification>\n"
    "</version>\n";
// Reached only through the include in specs/a.xml. That include says specs/nested and not nested,
// so include names start at the asset folder, not at the including file, and carry no extension.
const char* const kNested = "<version><specification id='deep'><position_x>-3</position_x>"
                            "<shearfactorx>0.5</shearfactorx></specification></version>\n";
const char* const kB = "<version><specification id='footer'><position_y>700</position_y></specification>"
                       "</version>\n";

// Loads the same four files before each test. The tests share one store, so a test that changes
// what is loaded or saved relies on this set-up to start the next one from known contents.
class DrawSpecificationTest : public ::testing::Test {
protected:
    void SetUp() override {
        assets.Write("drawspecification.xml", kMain);
        assets.Write("specs/a.xml", kA);
        assets.Write("specs/nested.xml", kNested);
        assets.Write("specs/b.xml", kB);
        assets.Index();
        // Reload is true because the store may already hold a loaded file, and a load without it
        // would then be ignored.
        store->LoadFile("drawspecification.xml", true);
    }

    // The name matters most here: it is the id under which a specification is looked up and under
    // which a position is saved.
    static std::shared_ptr<KEntityDisplay> Entity(const char* name, float x, float y) {
        auto entity = std::make_shared<KEntityDisplay>();
        entity->SetName(name);
        entity->SetPosition(TVec2(x, y));
        return entity;
    }

    // Must stay declared before log, whose initializer takes its path from it.
    support::TAssetFolder assets{"drawspec"};
    support::TTraceLogCapture log{assets / "log"};
    std::shared_ptr<KDataDrawSpecification> store = KDataDrawSpecification::GetInstance();
};

TEST_F(DrawSpecificationTest, LoadsTheMainFileItsIncludesAndLinkedValuesFirstDefinitionWinning) {
    for (const char* id : {"btnPlay", "title", "logo", "deep", "footer"})
        EXPECT_TRUE(store->HasSpecification(id)) << id;
    EXPECT_FALSE(store->HasSpecification("shared")) << "a block without id loads under the empty id";
    EXPECT_TRUE(store->HasSpecification(""));

    // btnPlay sets neither absolute nor layer, so the checks below on true and 1 show the defaults
    // of a defined specification.
    const Spec play = store->GetSpecification("btnPlay");
    EXPECT_EQ(play.positionX, 400) << "the main file beats its include";
    EXPECT_EQ(play.positionY, 300);
    EXPECT_FLOAT_EQ(play.scaleX, 2.0f) << "from the linked block";
    EXPECT_FLOAT_EQ(play.alpha, 0.25f);
    EXPECT_TRUE(play.absolute);
    EXPECT_EQ(play.layer, 1);

    const Spec title = store->GetSpecification("title");
    EXPECT_FLOAT_EQ(title.rotation, 45.0f) << "whole degrees";
    EXPECT_FALSE(title.absolute);
    EXPECT_EQ(title.tint, TVec4(1, 1, 1, 1)) << "a tint needs all four parts";

    const Spec logo = store->GetSpecification("logo");
    EXPECT_EQ(logo.positionX, 10) << "the first of two in one file";
    EXPECT_TRUE(logo.hasRegistrationPoint);
    // One regpoint element is enough to set the flag; the missing half counts as 0.
    EXPECT_EQ(logo.registrationX, 0);
    EXPECT_EQ(logo.registrationY, 7);
    EXPECT_FLOAT_EQ(logo.tint.x, 0.1f);
    EXPECT_FLOAT_EQ(logo.tint.w, 0.4f);
    EXPECT_EQ(logo.layer, 5);
    EXPECT_TRUE(logo.horizontalFlip);
    EXPECT_FLOAT_EQ(store->GetSpecification("deep").shearX, 0.5f);

    // An unknown id yields an all-zero tint, whereas a defined specification without a tint gets
    // all ones, as title shows. HasSpecification tells the two cases apart.
    const Spec missing = store->GetSpecification("nothing");
    EXPECT_EQ(missing.positionX, 0);
    EXPECT_EQ(missing.tint, TVec4(0, 0, 0, 0));
}

TEST_F(DrawSpecificationTest, ASecondLoadNeedsReload) {
    assets.Write("other.xml", "<version><specification id='other'/></version>");
    assets.Index();
    store->LoadFile("other.xml", false);
    EXPECT_FALSE(store->HasSpecification("other"));
    store->LoadFile("other.xml", true);
    EXPECT_TRUE(store->HasSpecification("other"));
    // A reload replaces the earlier contents and does not merge with them.
    EXPECT_FALSE(store->HasSpecification("btnPlay"));
}

TEST_F(DrawSpecificationTest, EntitiesTakeTheirPositionsByName) {
    auto root = Entity("root", 0, 0);
    auto play = Entity("btnPlay", 0, 0);
    auto stranger = Entity("stranger", 5, 6);
    root->AddChild(play, 0);
    root->AddChild(stranger, 1);
    store->ApplyToTree(root);
    EXPECT_EQ(play->GetPosition(), TVec2(400, 300));
    EXPECT_TRUE(play->HasDrawSpec());
    EXPECT_EQ(stranger->GetPosition(), TVec2(5, 6)) << "an id without a specification keeps its place";
    // The flag records that a specification was applied, not that one was found. Saving depends on
    // this: it is how an entity with a new id gets written.
    EXPECT_TRUE(stranger->HasDrawSpec());
}

TEST_F(DrawSpecificationTest, SavedPositionsGoBackIntoTheFilesTheyCameFrom) {
    auto root = Entity("", 0, 0);
    std::shared_ptr<KEntityDisplay> logo = Entity("logo", 0, 0), play = Entity("btnPlay", 0, 0),
                                    fresh = Entity("fresh", 0, 0), unmarked = Entity("footer", 1, 1);
    root->AddChild(logo, 0);
    root->AddChild(play, 1);
    play->AddChild(fresh, 0);
    root->AddChild(unmarked, 2);
    // Applied to the two branches and not to root, so that footer stays unmarked. The call on play
    // also marks its child fresh, although no file defines that id.
    store->ApplyToTree(logo);
    store->ApplyToTree(play);
    // The fractions are cut toward zero on saving: 400.9 becomes 400 and -2.5 becomes -2, where
    // rounding down would give -3.
    logo->SetPosition(TVec2(400.9f, -2.5f));
    play->SetPosition(TVec2(-7.9f, 8.2f));
    const std::string nestedBefore = assets.Read("specs/nested.xml");

    store->SaveFiles("drawspecification.xml", root);

    // Both logo elements of a.xml take the position; btnPlay is written into a.xml, the first file
    // of the save order that has it, and not into the main file; the new id goes into the main
    // file; an entity without an applied specification is not written.
    store->LoadFile("drawspecification.xml", true);
    EXPECT_EQ(store->GetSpecification("logo").positionX, 400);
    EXPECT_EQ(store->GetSpecification("logo").positionY, -2);
    EXPECT_EQ(store->GetSpecification("logo").layer, 5) << "other values stay";
    EXPECT_EQ(store->GetSpecification("btnPlay").positionX, 400) << "the main file's element is untouched";
    // An id that is absent would give 0 as well, so it is the text check on the main file below
    // that proves the element was written.
    EXPECT_EQ(store->GetSpecification("fresh").positionX, 0);
    EXPECT_EQ(store->GetSpecification("footer").positionX, 0);
    // Read from the file's text because the store answers btnPlay with the main file's 400, which
    // hides the value in a.xml.
    EXPECT_NE(assets.Read("specs/a.xml").find("<position_x>-7</position_x>"), std::string::npos);
    EXPECT_EQ(assets.Read("specs/a.xml").find("fresh"), std::string::npos);
    EXPECT_NE(assets.Read("drawspecification.xml").find("<specification id=\"fresh\">"), std::string::npos);
    EXPECT_EQ(assets.Read("specs/nested.xml"), nestedBefore) << "only the main file's own includes are saved";

    // A second save finds what the first one wrote.
    fresh->SetPosition(TVec2(33, 44));
    // The position saved is the entity's own, not the sum with its parent: play stands at -7.9,
    // yet 33 comes back. Had a second element been appended, the first one would win on loading
    // and give 0.
    store->SaveFiles("drawspecification.xml", root);
    store->LoadFile("drawspecification.xml", true);
    EXPECT_EQ(store->GetSpecification("fresh").positionX, 33);
    EXPECT_EQ(store->GetSpecification("fresh").positionY, 44);
}

TEST_F(DrawSpecificationTest, SavingRefusesNamesOutsideTheAssetFolder) {
    const std::filesystem::path outside = assets / "outside.xml";
    const std::string untouched = "<version><specification id='logo'><position_x>1</position_x>"
                                  "<position_y>1</position_y></specification></version>";
    // The id matches the entity saved below, which takes 10, 20 from specs/a.xml, so a write to
    // this file would change its 1, 1.
    std::ofstream(outside) << untouched;
    assets.Write("escape.xml", "<version><includes><i>../outside</i><i>/tmp/x</i></includes></version>");
    assets.Index();
    auto logo = Entity("logo", 0, 0);
    store->ApplyToTree(logo);

    for (const char* name :
         {"../outside.xml", "/etc/passwd", "user:drawspecification.xml", "specs/../../outside.xml"})
        store->SaveFiles(name, logo);
    // This name is accepted, and its includes are read from the file itself, since the store never
    // loaded it. Each include is then checked on its own.
    store->SaveFiles("escape.xml", logo);

    EXPECT_EQ(support::TTestFolder::ReadText(outside), untouched);
    // Four names passed directly plus the two includes of escape.xml make six.
    EXPECT_EQ(log.Count("refusing to save"), 6u) << log.Text();
    // With both includes refused, no file has a logo element, so it is added to the named file as
    // a new one.
    EXPECT_NE(assets.Read("escape.xml").find("id=\"logo\""), std::string::npos) << "the file itself is saved";
}

} // namespace
