// The town between levels over the game's own rendered pictures, asset rows and draw
// specifications, opened as the level's main entity opens it after a won level: where continue
// leads, the crier's scroll and the tutorial, buying with the mouse, the venue's medal for the ninth
// piece, and shop lists read back from the preferences, damaged ones among them.
#include "core/system/TPrefsDB.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KDataDrawSpecification.h"
#include "game/framework/KGameLogic.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelParts.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/meta/town/KJewelButton.h"
#include "game/meta/town/KMetastructure.h"
#include "game/meta/town/KTownItemList.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/MedalKind.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

namespace fs = std::filesystem;

// Venue 1's prices are the game's; venue 2's are the test's.
const char* const kVenueTwoPrices = "<venue2><i>1</i><i>1</i><i>1</i><i>1</i><i>1</i><i>1</i><i>1</i><i>1</i>"
                                    "<i>1</i></venue2>";
constexpr int kVenueOnePrices[] = {2, 3, 4, 5, 6, 8, 9, 10, 12};

class TownScreenTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"elements/metastructure", "backgrounds/dialogs", "backgrounds/popups",
                                   "buttons", "elements/tutorial"})
            CopyContent(folder);
        // The game's own rows for the town's pictures.
        std::ifstream list(fs::path(TS_SOURCE_DIR) / "assets" / "assets.csv");
        for (std::string line; std::getline(list, line);) {
            if (line.empty() || line[0] == '*' || line.find(',') == std::string::npos) continue;
            const std::string name = line.substr(0, line.find(','));
            const std::string kind =
                line.substr(name.size() + 1, line.find(',', name.size() + 1) - name.size() - 1);
            if ((kind == "image" || kind == "map") &&
                (name.rfind("elements/metastructure", 0) == 0 || name.rfind("backgrounds/", 0) == 0 ||
                 name.rfind("buttons/", 0) == 0 || name.rfind("elements/tutorial", 0) == 0))
                rig.List(name, kind);
        }
        // The game's draw specifications go beside the rig's own, with the files they include.
        fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / "drawspecification.xml",
                      rig.Assets().Root() / "game-drawspecification.xml");
        for (const char* included : {"drawspecification_floor.xml", "drawspecification_town.xml"})
            fs::copy_file(fs::path(TS_SOURCE_DIR) / "assets" / included, rig.Assets().Root() / included);
        std::ifstream prices(fs::path(TS_SOURCE_DIR) / "content" / "levels" / "starprices.xml");
        std::string text((std::istreambuf_iterator<char>(prices)), std::istreambuf_iterator<char>());
        text.insert(text.rfind("</prices>"), kVenueTwoPrices);
        rig.WriteFile("levels/starprices.xml", text);
        rig.Load();
        KDataDrawSpecification::GetInstance()->LoadFile("game-drawspecification.xml", true);
        rig.Prefs().SetString("name", "Ada", 0, true);
        rig.Prefs().SetCurrentUser(0);
        KLevelParts::Get().transition = [this](const str& name) { transitions.emplace_back(name.CStr()); };
    }

    void CopyContent(const std::string& folder) {
        const fs::path from = fs::path(TS_CONTENT_DIR) / folder;
        ASSERT_TRUE(fs::exists(from)) << from << " (the content is rendered by the build)";
        fs::create_directories(rig.Assets().Root() / folder);
        fs::copy(from, rig.Assets().Root() / folder,
                 fs::copy_options::recursive | fs::copy_options::overwrite_existing);
    }

    // Levels 1 to n open with these stars.
    void Progress(std::initializer_list<int> stars) {
        int level = 1;
        for (int count : stars) {
            Set(str(kProgressUnlockedLevel) + str::FromInt(level), 1);
            Set(str(kProgressStarsLevel) + str::FromInt(level), count);
            ++level;
        }
    }
    static void Set(const str& key, int value) { KGameGlobal::GetInstance()->SetUserInt(key, value); }
    static int Get(const char* key) { return KGameGlobal::GetInstance()->GetUserInt(key, 0); }
    static void SetShopList(int venue, const char* text) {
        KGameGlobal::GetInstance()->SetUserString(str::Printf("mtstruct_shoplist_venue%d", venue), text);
    }
    static std::string ShopList(int venue) {
        return KGameGlobal::GetInstance()
            ->GetUserString(str::Printf("mtstruct_shoplist_venue%d", venue), "")
            .CStr();
    }

    // The town after a won level, as the level's main entity opens it, drawn once.
    void OpenTown(int level) {
        CloseTown();
        stage = rig.LoadLevel(level);
        const std::shared_ptr<KTutorial> tutorial = KTutorial::GetInstance();
        rig.Root()->AddChild(tutorial, 0);
        town = std::make_shared<KMetastructure>(stage, 0, stage->GetGameData());
        tutorial->AddChild(town, 0);
        town->SetPosition(512, 384);
        town->Init();
        town->SetName("metastructure");
        rig.Draw();
    }
    void CloseTown() {
        town.reset();
        stage.reset();
        if (std::shared_ptr<KTutorial> tutorial = KTutorial::PeekInstance()) tutorial->GetChildren()->clear();
        KGameLogic::ClearInstances();
    }

    std::shared_ptr<KJewelButton> Button(const char* key) const {
        return town->GetItemList()->FindButton(key);
    }
    static TVec2 MiddleOf(const std::shared_ptr<KEntityDisplay>& entity) {
        const auto button = std::dynamic_pointer_cast<KJewelButton>(entity);
        if (!button) return entity->GetWorldPosition();
        return button->GetWorldPosition() + (button->IsItem() ? TVec2(38, 45) : TVec2(31, 29));
    }
    // The mouse as the game hands it to the entity tree, each time over a fresh frame.
    void Move(const std::shared_ptr<KEntityDisplay>& over) {
        const TVec2 at = MiddleOf(over);
        rig.Root()->DispatchMouseMove(static_cast<int>(at.x), static_cast<int>(at.y));
        rig.Draw();
    }
    void Click(const std::shared_ptr<KEntityDisplay>& on) {
        ASSERT_TRUE(on);
        const TVec2 at = MiddleOf(on);
        const int x = static_cast<int>(at.x), y = static_cast<int>(at.y);
        rig.Root()->DispatchMouseMove(x, y);
        rig.Root()->DispatchMouseDown(x, y);
        rig.Root()->DispatchMouseUp(x, y);
        rig.Draw();
    }
    // Points at the item, then at its stone, and clicks the stone.
    void AskToBuy(int item, int stone) {
        Move(Button(("A" + std::to_string(item)).c_str()));
        const std::shared_ptr<KJewelButton> jewel = Button(("B" + std::to_string(stone)).c_str());
        ASSERT_TRUE(jewel->IsVisible()) << "the item's stones show";
        Move(jewel);
        Click(jewel);
        ASSERT_TRUE(town->GetItemList()->IsPopupOpen());
    }
    // The same, and yes.
    void Buy(int item, int stone) {
        AskToBuy(item, stone);
        Click(town->GetItemList()->GetPopup()->FindChild("left_btn_special", 2));
    }
    std::set<int> SoldItems() const {
        std::set<int> sold;
        for (int item = 0; item < 9; ++item)
            if (Button(("A" + std::to_string(item)).c_str())->IsSold()) sold.insert(item);
        return sold;
    }
    // The pieces set on the stand: the screen's sprites named by a jewel's number.
    std::set<int> OnTheStand() const {
        std::set<int> placed;
        for (const auto& [layer, child] : *town->GetChildren())
            if (!std::dynamic_pointer_cast<KJewelButton>(child) &&
                child != town->GetItemList()->GetPreview() && child->GetName().ToInt() > 0 &&
                child->GetName() == str::FromInt(child->GetName().ToInt()))
                placed.insert(child->GetName().ToInt());
        return placed;
    }
    void CloseScroll() {
        ASSERT_TRUE(town->GetScrollButton());
        const TVec2 at = town->GetScrollButton()->GetWorldPosition();
        rig.Root()->DispatchMouseDown(static_cast<int>(at.x), static_cast<int>(at.y));
        rig.Draw();
    }

    TGameRig rig{"town"};
    std::shared_ptr<KStage> stage;
    std::shared_ptr<KMetastructure> town;
    std::vector<std::string> transitions;
};

TEST_F(TownScreenTest, ContinueLeadsToTheNextLevelTheNextVenuesMapOrTheClosingCard) {
    Progress({3, 3});
    struct Case {
        int level;
        const char* target;
        double fromTown;
    } const cases[] = {{9, "goGame", 0}, {12, "goGameNextVenue", 1}, {60, "goEndGameScreen", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.level);
        rig.SetGlobalNumber("gNextVenueMetamap", 0);
        rig.SetGlobalNumber("gFromMetastructure", 0);
        transitions.clear();
        OpenTown(c.level);
        EXPECT_EQ(town->GetVenue(), (c.level - 1) / 12 + 1);
        EXPECT_FALSE(town->GetScrollPopup());
        EXPECT_FALSE(town->IsPopupOpen());
        EXPECT_EQ(rig.GetGlobalNumber("gNextVenueMetamap"), c.fromTown);
        EXPECT_EQ(rig.GetGlobalNumber("gFromMetastructure"), c.fromTown);
        Click(town->GetContinueButton());
        EXPECT_EQ(transitions, std::vector<std::string>{c.target});
    }
}

TEST_F(TownScreenTest, TheCriersScrollComesFirstAndTheTutorialOnlyOnLevelThreeBeforeTheRingIsBought) {
    Progress({3, 3, 1});
    struct Case {
        int level;
        const char* shopList;
        bool tutorial;
    } const cases[] = {{15, "", false}, {3, "", true}, {3, "0,2", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.level) + " after " + c.shopList);
        SetShopList(1, c.shopList);
        OpenTown(c.level);
        ASSERT_TRUE(town->GetScrollPopup()) << "the first visit of the venue";
        EXPECT_TRUE(town->IsPopupOpen());
        EXPECT_FALSE(town->IsTutorialRunning()) << "not before the scroll is read";
        // The list under the scroll takes no notice of the player.
        Move(Button("A1"));
        EXPECT_FALSE(Button("B6")->IsVisible());
        EXPECT_FALSE(town->GetItemList()->GetCurrentItem());

        CloseScroll();
        EXPECT_FALSE(town->GetScrollPopup());
        EXPECT_EQ(town->IsTutorialRunning(), c.tutorial);
        EXPECT_EQ(town->IsPopupOpen(), c.tutorial);
        if (!c.tutorial) continue;
        EXPECT_EQ(town->GetTutorialStep(), 1);
        EXPECT_EQ(town->GetTutorialText()->GetText(), str("tutorial4_1")) << "the string table's label";
        Click(town->GetSkipButton());
        EXPECT_FALSE(town->IsTutorialRunning()) << "skipped at once";
        EXPECT_FALSE(town->IsPopupOpen());
    }
}

TEST_F(TownScreenTest, TheTutorialLeadsToBuyingTheRingWhichIsWrittenAndPaidFor) {
    Progress({3, 3, 1});
    OpenTown(3);
    CloseScroll();
    ASSERT_EQ(town->GetStarsText()->GetText(), str("7"));
    Click(town->GetNextButton());
    EXPECT_EQ(town->GetTutorialStep(), 2);
    EXPECT_FALSE(town->GetSkipButton()->IsVisible());
    EXPECT_EQ(town->GetNextButton()->GetName(), str("center_btn"));
    Click(town->GetNextButton());
    EXPECT_EQ(town->GetTutorialStep(), 3);
    ASSERT_TRUE(town->GetTutorialArrow());
    EXPECT_FALSE(town->GetNextButton()->IsVisible());

    // Only the ring answers now.
    Move(Button("A1"));
    EXPECT_FALSE(Button("B6")->IsVisible());
    Move(Button("A0"));
    for (const char* stone : {"B2", "B3", "B4"})
        EXPECT_TRUE(Button(stone)->IsVisible()) << stone;
    EXPECT_TRUE(Button("A0")->GetHighlight()->IsVisible());
    Move(Button("B3"));
    ASSERT_TRUE(town->GetItemList()->GetPreview()) << "the stone shown set on the stand";
    EXPECT_EQ(town->GetItemList()->GetPreview()->GetName(), str("3"));

    Buy(0, 2);
    EXPECT_EQ(ShopList(1), "0,2");
    EXPECT_EQ(Get(kProgressSpentStars), kVenueOnePrices[0]);
    EXPECT_EQ(town->GetStarsText()->GetText(), str("5"));
    EXPECT_FALSE(town->GetItemList()->IsPopupOpen());
    EXPECT_EQ(SoldItems(), std::set<int>{0});
    EXPECT_EQ(OnTheStand(), std::set<int>{2});
    EXPECT_TRUE(Button("A0")->FindChild("mstr_item2", -1)) << "the stone set into the ring's picture";
    rig.Root()->DispatchMouseMove(512, 100);
    EXPECT_FALSE(Button("A0")->GetHighlight()->IsVisible()) << "the pointer left it for the question";
    EXPECT_EQ(town->GetTutorialStep(), 4);
    EXPECT_FALSE(town->GetTutorialArrow()->IsVisible());
    EXPECT_TRUE(town->GetNextButton()->IsVisible());
    Click(town->GetNextButton());
    EXPECT_FALSE(town->IsTutorialRunning());

    // A sold piece shows no stones and lights no frame, and is not bought twice.
    Move(Button("A0"));
    EXPECT_FALSE(Button("B2")->IsVisible());
    EXPECT_FALSE(Button("A0")->GetHighlight()->IsVisible());

    // The next visit reads it all back.
    OpenTown(6);
    EXPECT_EQ(SoldItems(), std::set<int>{0});
    EXPECT_EQ(OnTheStand(), std::set<int>{2});
    EXPECT_EQ(town->GetStarsText()->GetText(), str("5"));
}

TEST_F(TownScreenTest, TheNinthPieceSoldEarnsTheVenuesMedalOnce) {
    Progress({3, 3, 3, 3, 3, 3});
    SetShopList(1, "0,2,1,6,2,10,3,14,4,18,5,22,6,26,7,30");
    OpenTown(6);
    EXPECT_FALSE(town->GetItemList()->IsAllSold());
    EXPECT_EQ(town->GetItemList()->GetPurchaseCount(), 8);
    Buy(8, 36);
    EXPECT_EQ(ShopList(1), "0,2,1,6,2,10,3,14,4,18,5,22,6,26,7,30,8,36");
    EXPECT_TRUE(town->GetItemList()->IsAllSold());
    EXPECT_EQ(Get("achieved_venue1_medal3"), 1);
    EXPECT_FALSE(KGameGlobal::GetInstance()->AchieveMedal(kMedalTownSoldOut, 1)) << "earned already";

    // Visited again, the town is sold out and earns nothing more.
    OpenTown(9);
    EXPECT_TRUE(town->GetItemList()->IsAllSold());
    EXPECT_EQ(Get("achieved_venue1_medal3"), 1);
}

TEST_F(TownScreenTest, ADamagedShopListSellsNothingItDoesNotNameAndIsWrittenAgainWhole) {
    Progress({3, 3, 3, 3, 3, 3});
    struct Case {
        const char* text;
        std::set<int> sold;
        std::set<int> stand;
    } const cases[] = {
        // Another item's stone: neither item is sold, and no stone stands on the stand for it.
        {"3,2", {}, {}},
        // A number past the stones.
        {"3,99", {}, {}},
        // Nine pairs, none of them a purchase: nothing sold, the list not complete, no medal.
        {"0,1,1,1,2,1,3,1,4,1,5,1,6,1,7,1,8,1", {}, {}},
        // A ring bought twice and a trailing comma.
        {"0,2,0,3,", {0}, {2}},
        // Eight pieces and one of them twice: not nine.
        {"0,2,1,6,2,10,3,14,4,18,5,22,6,26,7,30,7,31",
         {0, 1, 2, 3, 4, 5, 6, 7},
         {2, 6, 10, 14, 18, 22, 26, 30}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        SetShopList(1, c.text);
        const size_t logged = rig.LogCount("damaged entries");
        OpenTown(6);
        EXPECT_EQ(SoldItems(), c.sold);
        EXPECT_EQ(OnTheStand(), c.stand);
        EXPECT_FALSE(town->GetItemList()->IsAllSold());
        EXPECT_EQ(Get("achieved_venue1_medal3"), 0);
        EXPECT_EQ(rig.LogCount("damaged entries"), logged + 1) << rig.Log();
    }

    // A purchase writes the list again from what counted, so that its own pair is read back.
    SetShopList(1, "3,14,,junk");
    OpenTown(6);
    Buy(0, 2);
    EXPECT_EQ(ShopList(1), "3,14,0,2");
    OpenTown(6);
    EXPECT_EQ(SoldItems(), (std::set<int>{0, 3}));
}

TEST_F(TownScreenTest, StonesFollowThePointerAndNoStarsMeansNoPurchase) {
    Progress({3, 1});
    OpenTown(6);
    ASSERT_EQ(town->GetStarsText()->GetText(), str("4"));
    // Affordable: 2, 3, 4 stars; the rest grey, without stones.
    for (int item = 0; item < 9; ++item)
        EXPECT_EQ(Button(("A" + std::to_string(item)).c_str())->IsAffordable(), item < 3) << item;
    Move(Button("A4"));
    EXPECT_FALSE(Button("B18")->IsVisible());
    EXPECT_FALSE(Button("A4")->GetHighlight()->IsVisible());

    Move(Button("A1"));
    EXPECT_TRUE(Button("B6")->IsVisible());
    Move(Button("A2"));
    EXPECT_TRUE(Button("B10")->IsVisible());
    EXPECT_TRUE(Button("B6")->IsVisible()) << "until the next move";
    Move(Button("A2"));
    EXPECT_FALSE(Button("B6")->IsVisible());

    // Stars spent elsewhere since the list was built: the question says so and nothing is bought.
    Set(kProgressSpentStars, 2);
    AskToBuy(2, 10);
    EXPECT_FALSE(town->GetItemList()->GetPopup()->FindChild("left_btn_special", 2))
        << "the only button is OK";
    EXPECT_TRUE(town->GetItemList()->GetPopup()->FindChild("center_btn", 2));
    Click(town->GetItemList()->GetPopup()->FindChild("center_btn", 2));
    EXPECT_FALSE(town->GetItemList()->IsPopupOpen());
    EXPECT_EQ(ShopList(1), "");
    EXPECT_EQ(Get(kProgressSpentStars), 2);
}

} // namespace
