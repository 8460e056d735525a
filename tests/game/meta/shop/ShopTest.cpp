// The upgrade shop over fixture pictures and prices, opened as the game opens it (the main entity
// builds the level with the shop under the tutorial entity): its icons' looks, the carousel and the
// first view, purchases with their refusals, the bar's slots, selling back, the level-3 lesson with
// a fixture step tutorial, leaving the shop, and the budget a tutorial lets go below 0.
#include "core/render/TDrawState.h"
#include "core/render/TTexture.h"
#include "core/script/TWindowScript.h"
#include "core/sprite/TSprite.h"
#include "core/system/TPrefsDB.h"
#include "game/assets/KGameLibrary.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KLoaderMapObjects.h"
#include "game/floor/KMap.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameState.h"
#include "game/fx/TFxSprite.h"
#include "game/level/KGameData.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/meta/shop/KItemUpgradeButton.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KItemUpgrade.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/UpgradeItem.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KButton.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>
#include <lua.hpp>

#include <map>
#include <ostream>
#include <set>
#include <string>
#include <vector>

namespace TS50 {
// Engine strings print as their text in failures.
void PrintTo(const str& text, std::ostream* out) {
    *out << '"' << text.CStr() << '"';
}
} // namespace TS50

using namespace TS50;
using namespace TS50::support;

namespace {

// Venue 1's items as the fixture sells them: price, sale discount, unlock level, sale levels.
// Item 8 is on sale in level 4 (150 - 30 = 120); 9 to 12 and 15 unlock late.
const char* const kPrices = "<prices><venue1>"
                            "<i unlockLevel='1'>100</i>"
                            "<i unlockLevel='1'>110</i>"
                            "<i unlockLevel='3'>120</i>"
                            "<i unlockLevel='1'>80</i>"
                            "<i unlockLevel='1'>60</i>"
                            "<i unlockLevel='1'>200</i>"
                            "<i unlockLevel='1'>70</i>"
                            "<i unlockLevel='3' saleDiscountPerc='30' whenLvlsOnSale='4'>150</i>"
                            "<i unlockLevel='9'>200</i>"
                            "<i unlockLevel='10'>300</i>"
                            "<i unlockLevel='7'>280</i>"
                            "<i unlockLevel='30'>380</i>"
                            "<i unlockLevel='4'>60</i>"
                            "<i unlockLevel='1'>110</i>"
                            "<i unlockLevel='9'>200</i>"
                            "</venue1></prices>";

// Pixels carry their alpha in the top byte, so this one is fully transparent while the 0xFF...
// colours of the other pictures are opaque. The bar's picture is filled with it outside the shelf.
constexpr uint32_t kClear = 0x00000000u;

// The lesson the shop teaches on level 3, as a step tutorial fixture: its steps' ids, and what the
// shop asked of it.
class TLessonTutorial : public KLevelStepTutorial {
public:
    bool IsActive() const override { return active; }
    int GetStep() const override { return step; }
    void SetActive(bool value) override { active = value; }
    void SetStep(int value) override { step = value; }
    bool IsSetAside() const override { return setAside; }
    // A step with no entry in ids answers an empty id. With the default table step 1 gives an
    // empty string, step 3 gives "buy_8", and step 6, which follows "click_done", is empty again.
    str GetCurrentStepId() const override {
        const auto found = ids.find(step);
        return found == ids.end() ? str() : str(found->second.c_str());
    }
    // Moves on by exactly one and checks no last step. The shop calls it after a purchase or after
    // "done", so a test reads the new step number to see that the shop reported the action: buying
    // item 8 at step 3 leaves step 4.
    void AdvanceStep() override {
        ++step;
        ++advances;
    }
    // Ending is counted apart from becoming inactive, because tests also set active by hand. The
    // counter lets the level-3 test tell that leaving the shop reported SetShopFinished without
    // ending the whole lesson.
    void End(bool) override {
        active = false;
        ++ends;
    }
    void SetShopFinished() override { shopFinished = true; }
    void ShowPopup() override { ++popupsShown; }
    // The box is left empty in these tests, so the shop has to cope with a lesson that has no
    // pop-up entity; what it asks for is seen in popupsShown instead.
    std::shared_ptr<KEntityDisplay> GetPopup() const override { return box; }

    bool active = false;
    bool setAside = false;
    bool shopFinished = false;
    int step = 0;
    int advances = 0;
    int ends = 0;
    int popupsShown = 0;
    std::shared_ptr<KEntityDisplay> box;
    // Maps a step number to the one action the step waits for. Tests may clear it after Open,
    // which leaves the lesson running with steps that name no action.
    std::map<int, std::string> ids{{3, "buy_8"}, {4, "buy_3"}, {5, "click_done"}};
};

class ShopTest : public ::testing::Test {
protected:
    // Pictures, positions, prices and level files are all put in place before rig.Load(), and the
    // level parts are replaced after it. No level exists yet when this ends: each test calls Open,
    // after setting teaches and activeTutorial if it wants a lesson.
    void SetUp() override {
        // Earned stores the level's money as a user value, so a current user has to exist before
        // any test opens a level.
        rig.Prefs().SetString("name", "Ada", 0, true);
        rig.Prefs().SetCurrentUser(0);
        Picture("backgrounds/popups/upgrades/popupupgrades", 640, 500, 0xFF4A1A40u);
        // The bar is opaque on its shelf only, where the four wells are.
        std::vector<uint32_t> bar(1024u * 768u, kClear);
        // The opaque part covers x 700 to 999 and y 686 to 759. That takes in the four slots at x
        // 744, 816, 888 and 960 on y 722, and the delete button of slot 1 at (762, 704). Pixels
        // are stored row by row, hence y * 1024 + x.
        for (int y = 686; y < 760; ++y)
            for (int x = 700; x < 1000; ++x)
                bar[size_t(y) * 1024u + size_t(x)] = 0xFF6A2A5Au;
        rig.WriteImage("elements/hud/upgrades/bar.png", 1024, 768, bar);
        rig.List("elements/hud/upgrades/bar", "image");
        // Each item gets a colour of its own: item 1 is 0xFF0F0A05 and item 15 is 0xFFE1964B. No
        // channel passes 0xFF at 15, so the sum does not carry into its neighbour or into the
        // alpha.
        for (int item = 1; item <= kUpgradeItems; ++item) {
            const std::string name = "buttons/upgrades/iconitems/item" + std::to_string(item);
            Picture(name, 64, 64, 0xFF000000u | uint32_t(item) * 0x0F0A05u);
            Picture(name + "rollover", 64, 64, 0xFFF0E0C0u);
            Picture(name + "disable", 64, 64, 0xFF808080u);
        }
        Picture("buttons/upgrades/iconitems/lock", 24, 28, 0xFFE8C46Eu);
        Picture("elements/upgrades/tagsale", 48, 24, 0xFFB3234Au);
        Picture("elements/upgrades/tagnew", 48, 24, 0xFF1F9E77u);
        Picture("elements/hud/upgrades/numberupg", 24, 24, 0xFFFBF3E1u);
        for (const char* state : {"up", "rollover", "down"}) {
            Picture(std::string("buttons/button") + state, 200, 60, 0xFFC9973Bu);
            Picture(std::string("buttons/upgrades/deleteupgrade/button") + state, 22, 22, 0xFFB3234Au);
        }
        for (const char* state : {"up", "over", "down"})
            Picture(std::string("buttons/buttonarrow") + state, 44, 56, 0xFF2E8F93u);
        Picture("buttons/released", 200, 60, 0xFFC9973Bu);
        Picture("backgrounds/popups/popupdefault", 560, 460, 0xFFFBF3E1u);
        // The ids starting with "upgrade_" are places on the screen. The last four are offsets:
        // "pos_del_upg" is added to a bar icon's place, (744, 722) giving (762, 704), and the
        // three button offsets are added to the centre of a message at (512, 384), which is where
        // the clicks at 384 + 150 below come from.
        for (const auto& [id, x, y] :
             std::vector<std::tuple<const char*, int, int>>{{"upgrade_button", 512, 584},
                                                            {"upgrade_next_button", 796, 312},
                                                            {"upgrade_back_button", 234, 312},
                                                            {"upgrade_icon_bar_1", 744, 722},
                                                            {"upgrade_icon_bar_2", 816, 722},
                                                            {"upgrade_icon_bar_3", 888, 722},
                                                            {"upgrade_icon_bar_4", 960, 722},
                                                            {"pos_del_upg", 18, -18},
                                                            {"center_btn", 0, 150},
                                                            {"left_btn_special", -118, 150},
                                                            {"right_btn", 118, 150}})
            rig.DrawSpec(id, x, y);
        // The bar's effect keeps the count it is given.
        rig.WriteFile("animations/fluidfx/upgrade/upgradeshopbar.lua",
                      "SetNumParticles( 4 ) function Update( s ) end");
        // Venues 2 and 3 sell at venue 1's prices.
        std::string prices = kPrices;
        // Taken from the opening venue tag to the end of the text, so it still holds the closing
        // prices tag; the loop cuts that off before it makes a copy.
        const std::string venue1 = prices.substr(prices.find("<venue1>"));
        for (const char* venue : {"2", "3"}) {
            std::string copy = venue1.substr(0, venue1.find("</prices>"));
            // Both the opening and the closing tag need the new name. The search starts at the
            // front each time and still ends, because "venue2" and "venue3" no longer contain
            // "venue1".
            for (size_t at; (at = copy.find("venue1")) != std::string::npos;)
                copy.replace(at, 6, std::string("venue") + venue);
            // The closing tag is searched again for each venue since the text has grown, so venue
            // 3 lands behind venue 2 and both stay inside the prices element.
            prices.insert(prices.find("</prices>"), copy);
        }
        rig.WriteFile("levels/itemupgradeprices.xml", prices);
        // Levels run twelve to a venue here: 3, 4 and 5 belong to venue 1, 14, 22 and 24 to venue
        // 2, and 26 to venue 3. A test that opens a further level has to add it to this list.
        for (int level : {3, 4, 5, 14, 22, 24, 26})
            rig.WriteLevelFile(level);
        rig.Load();

        KLevelParts& parts = KLevelParts::Get();
        parts.shop = [](std::weak_ptr<KStage> stage) { return std::make_shared<KDynamicShop>(stage); };
        // The hook reads teaches and activeTutorial at the moment the level is built, so a test
        // must set them before Open; later changes go through the lesson object. A level outside
        // teaches gets no tutorial at all, and the lesson member then keeps whatever it held
        // before.
        parts.stepTutorial = [this](int level, std::weak_ptr<KStage>) -> std::shared_ptr<KLevelStepTutorial> {
            if (!teaches.count(level)) return nullptr;
            lesson = std::make_shared<TLessonTutorial>();
            lesson->active = activeTutorial;
            return lesson;
        };
        // The cursor kind is a global that outlives a test. It is put back so that the hover test
        // sees the change it causes and not one left behind.
        gCursorKind = kCursorNormal;
    }
    // The open-message flag and the dragged item are static, so they would reach the next test: a
    // flag left up would make that test's icons ignore the mouse. The level goes first, while the
    // rig that it was built on still exists.
    void TearDown() override {
        main.reset();
        KDynamicShop::SetMessagePopupOpen(false);
        KShopDrag::Reset();
    }

    // The file is written with its extension but listed without it, which is the name the library
    // and the shop ask for.
    void Picture(const std::string& name, int width, int height, uint32_t colour) {
        rig.WriteImage(name + ".png", width, height, colour);
        rig.List(name, "image");
    }

    // The money the venue's earlier levels left for the level: its first level's best score.
    void Earned(int level, int money) {
        // Integer division drops to the start of the venue: level 4 gives (3 / 12) * 12 + 1 = 1,
        // level 14 and level 24 give 13, and level 26 gives 25. The whole sum sits in that one
        // score, so the level's starting budget equals the money passed in, as long as nothing was
        // spent before.
        const int first = (level - 1) / 12 * 12 + 1;
        KGameGlobal::GetInstance()->SetUserInt(str::Printf("score_level%d", first), money);
    }

    // As the game window builds a level, then drawn once so that pictures are hit where they stand.
    std::shared_ptr<KDynamicShop> Open(int level, int money) {
        // The order matters: the money is stored before the level is built because the shop takes
        // its budget while it opens, the old level and the singletons go before the new ones are
        // made, and the level number is set before KGameMain is created. A test can therefore call
        // Open several times, once for each of its cases.
        Earned(level, money);
        main.reset();
        KGameLogic::ClearInstances();
        rig.SetGlobalNumber("gCurrentLevel", level);
        main = std::make_shared<KGameMain>();
        rig.Root()->AddChild(main, 0);
        main->Init();
        // The cast gives null when the level has no shop of this kind, so a test that wants a
        // readable failure asserts the pointer before it uses it.
        shop = std::dynamic_pointer_cast<KDynamicShop>(main->GetDynamicShop());
        rig.Draw();
        return shop;
    }

    void Click(int x, int y) {
        // The press and the release go to the same point. The drawing afterwards puts pictures
        // that the click added or moved in their new places, so the next click in the test can hit
        // them.
        rig.Root()->DispatchMouseDown(x, y);
        rig.Root()->DispatchMouseUp(x, y);
        rig.Draw();
    }
    // A click in the middle of the item's icon where the carousel shows it.
    void ClickIcon(int item) {
        // Icons are 64 x 64 and drawn from their top-left corner, so 32 reaches the middle: the
        // first place at (280, 280) is clicked at (312, 312). A failed assertion leaves this
        // helper and not the test that called it; the failure is still recorded.
        const std::shared_ptr<KItemUpgradeButton> icon = shop->GetIcon(item);
        ASSERT_TRUE(icon && icon->IsVisible()) << "item " << item << " is not shown";
        Click(int(icon->GetPosition().x) + 32, int(icon->GetPosition().y) + 32);
    }
    // Where an item's delete button stands on the bar.
    TVec2 DeleteButtonOf(int item) {
        // An item that is not on the bar, or has no delete button there, answers a point far
        // outside the screen. SellBack then clicks on nothing, and the test fails on its
        // expectations instead of on a null pointer.
        const std::shared_ptr<KGameSprite> icon = shop->GetBarIcon(str::Printf("item%d", item));
        const std::shared_ptr<KEntityDisplay> button = icon ? icon->FindChild("pos_del_upg", 2) : nullptr;
        return button ? button->GetWorldPosition() : TVec2(-1000, -1000);
    }
    void SellBack(int item) {
        const TVec2 at = DeleteButtonOf(item);
        Click(int(at.x), int(at.y));
    }
    // The text of the open message, empty when none is open.
    std::string Message() const {
        // The answer is also empty when a pop-up is open but has no text under that name, so a
        // test that needs to know whether a message is open asks IsMessageOpen or GetMessagePopup
        // as well.
        const std::shared_ptr<KEntityDisplay> popup = shop->GetMessagePopup();
        const auto text =
            popup
                ? std::dynamic_pointer_cast<KGameTextSprite>(popup->FindChild("ok_confirmation_alt_txt", -1))
                : nullptr;
        return text ? text->GetText().CStr() : "";
    }
    std::vector<std::string> Bar() const {
        // One entry reads as name, units and slot, such as "item5 x1 in 1". The list keeps the
        // order of the bar's entries, which can differ from the order of the slots once a slot has
        // been freed and taken again.
        std::vector<std::string> entries;
        for (const auto& entry : shop->GetBarEntries())
            entries.push_back(std::string(entry->GetName().CStr()) + " x" +
                              std::to_string(shop->GetUnitsOfItem(entry->GetName())) + " in " +
                              std::to_string(shop->GetSlotOfItem(entry->GetName())));
        return entries;
    }
    std::shared_ptr<KEconomyHandler> Economy() const {
        // Looked up anew at each call because Open replaces the whole level; a handler kept from
        // before a second Open would belong to the old one.
        return main->GetStage()->GetGameData()->GetEconomyHandler();
    }
    int StageState() const { return main->GetStage()->GetState()->GetCurrent(); }
    static std::shared_ptr<TTexture> Texture(const std::shared_ptr<KButton>& button, int state) {
        // Answers the texture a button shows in one state, or null when that state has no picture.
        // Tests compare it by pointer with the result of Library, so the shop has to use the
        // library's own texture and not merely one that looks the same.
        const std::shared_ptr<KGameSprite>& image = button->GetImage(state);
        return image && image->GetSprite() ? image->GetSprite()->GetTexture() : nullptr;
    }
    static std::shared_ptr<TTexture> Library(const str& icon) {
        return KGameLibrary::GetInstance()->GetImage(str("buttons/upgrades/iconitems/") + icon);
    }

    // Declared first so that it is built before the level, shop and lesson pointers and destroyed
    // after them.
    TGameRig rig{"shop"};
    std::shared_ptr<KGameMain> main;
    std::shared_ptr<KDynamicShop> shop;
    std::shared_ptr<TLessonTutorial> lesson;
    // Both are inputs to the tutorial hook in SetUp: the levels that get a lesson, and whether
    // that lesson is already active when the shop first sees it.
    std::set<int> teaches;
    bool activeTutorial = false;
};

// --- The icons ---

class IconTest : public ShopTest {
protected:
    // An icon of a record made for the level, built as the shop builds it, at (100, 100) in a root.
    std::shared_ptr<KItemUpgradeButton> Make(int number, int price, int discount, std::set<int> sale,
                                             int unlock, int level) {
        // The record is kept in the fixture as well and is replaced by the next call. The icon
        // gets it before Init, since Init builds the price, the tags or the lock from it, and the
        // drawing at the end makes the icon hittable at (100, 100) to (163, 163).
        record = std::make_shared<KItemUpgrade>(number, price, discount, sale, unlock, level);
        const str base = str::Printf("buttons/upgrades/iconitems/item%d", number);
        auto icon = std::make_shared<KItemUpgradeButton>(base, base + "rollover", base, str(), str(),
                                                         TVec2(100, 100));
        icon->SetItem(record);
        icon->Init();
        root->AddChild(icon, 0);
        root->SavePrevPosition();
        rig.Draw();
        return icon;
    }
    static bool Holds(const std::shared_ptr<KEntityDisplay>& parent,
                      const std::shared_ptr<KEntityDisplay>& child) {
        // Needs both a child and the right parent. That tells a label which the icon still keeps
        // but has taken off, as after Disable, from one that is really shown.
        return child && child->GetParent() == parent;
    }
    static size_t Count(const std::shared_ptr<KEntityDisplay>& parent,
                        const std::shared_ptr<KEntityDisplay>& child) {
        // Counts how often the same entity is listed under the parent, over all layers; each
        // comparison adds 0 or 1. This shows a child added twice, which a look at its parent alone
        // would not.
        size_t n = 0;
        for (const auto& [layer, each] : *parent->GetChildren())
            n += each == child;
        return n;
    }

    std::shared_ptr<KItemUpgrade> record;
    // Runs while the fixture is constructed, after the rig in the base class and before SetUp. The
    // icons hang under an input entity of their own, so mouse events can be sent straight to it
    // without a shop or a level.
    std::shared_ptr<KEntityInput> root = [] {
        auto made = std::make_shared<KEntityInput>();
        KGameLogic::GetInstance()->AddChild(made, 0);
        return made;
    }();
};

TEST_F(IconTest, AnIconShowsItsPriceAndTagsOrTheLockAlone) {
    struct Case {
        const char* what;
        int price, discount;
        std::set<int> sale;
        int unlock, level;
        bool enabled, lock, sale_tag, new_tag;
        const char* price_text;
    } const cases[] = {
        {"locked", 100, 0, {}, 9, 4, false, true, false, false, nullptr},
        {"on sale", 150, 30, {4}, 1, 4, true, false, true, false, "120"},
        {"new", 80, 0, {}, 4, 4, true, false, false, true, "80"},
        {"new and on sale", 80, 20, {4}, 4, 4, true, false, true, true, "60"},
    };
    // The discount is an amount and not a percentage: 150 - 30 gives "120" and 80 - 20 gives "60".
    // An item is new on exactly the level that unlocks it, so unlock 4 on level 4 is new and
    // unlock 1 is not, and unlock 9 on level 4 is locked.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const auto icon = Make(5, c.price, c.discount, c.sale, c.unlock, c.level);
        EXPECT_EQ(icon->IsInputEnabled(), c.enabled);
        EXPECT_EQ(Holds(icon, icon->GetLock()), c.lock);
        EXPECT_EQ(Holds(icon, icon->GetSaleTag()), c.sale_tag);
        EXPECT_EQ(Holds(icon, icon->GetNewTag()), c.new_tag);
        // A null price marks the locked case. Setting a text on such an icon must not create a
        // label as a side effect, which is why the label is looked for again afterwards.
        if (!c.price_text) {
            EXPECT_FALSE(icon->GetPriceLabel());
            icon->SetPriceText("try");
            EXPECT_FALSE(icon->GetPriceLabel()) << "a locked icon has no price to replace";
            continue;
        }
        ASSERT_TRUE(Holds(icon, icon->GetPriceLabel()));
        EXPECT_EQ(icon->GetPriceLabel()->GetText(), str(c.price_text));
        // Every picture is drawn from its top-left corner.
        const TDrawState& state = icon->GetSprite()->GetDrawState();
        EXPECT_TRUE(state.flags & TDrawState::kOriginAtPivot);
        EXPECT_EQ(state.origin, TVec2(0, 0));
    }
}

TEST_F(IconTest, DisableGreysEveryStateUnderOneLockAndEnableBringsTheIconBack) {
    const auto icon = Make(8, 150, 30, {4}, 4, 4);
    // Held separately so that the same label object can be checked while it is off the icon and
    // again after Enable; the icon is expected to put it back and not to make another.
    const std::shared_ptr<KGameTextSprite> price = icon->GetPriceLabel();
    icon->Disable();
    icon->Disable();
    EXPECT_FALSE(icon->IsInputEnabled());
    EXPECT_EQ(Count(icon, icon->GetLock()), 1u) << "two Disables leave one lock";
    EXPECT_FALSE(Holds(icon, price));
    EXPECT_FALSE(Holds(icon, icon->GetSaleTag()));
    EXPECT_FALSE(Holds(icon, icon->GetNewTag()));
    // All states share the one grey picture, so moving the mouse over a disabled icon changes its
    // state but not its look.
    for (int state = KButton::kUp; state < KButton::kStateCount; ++state)
        EXPECT_EQ(icon->GetImage(state), icon->GetSprite()) << "state " << state;
    EXPECT_EQ(icon->GetChildren()->size(), 2u) << "the grey picture and the lock";

    // The grey icon still shows the pointer over it, as a button it stays in its normal states.
    rig.Draw();
    EXPECT_TRUE(root->DispatchMouseMove(120, 120));
    EXPECT_EQ(icon->GetButtonState()->GetCurrent(), KButton::kOver);
    EXPECT_EQ(gCursorKind, kCursorOver);
    root->DispatchMouseMove(10, 10);

    icon->Enable();
    EXPECT_TRUE(icon->IsInputEnabled());
    EXPECT_FALSE(icon->GetLock());
    EXPECT_TRUE(Holds(icon, price));
    EXPECT_EQ(price->GetText(), str("120"));
    EXPECT_TRUE(Holds(icon, icon->GetSaleTag()));
    EXPECT_TRUE(Holds(icon, icon->GetNewTag()));
    EXPECT_NE(icon->GetImage(KButton::kUp), icon->GetImage(KButton::kOver));
    // The mouse was moved off before Enable, so the icon comes back in its up state and shows that
    // picture.
    EXPECT_EQ(icon->GetSprite(), icon->GetImage(KButton::kUp));
    EXPECT_TRUE(icon->GetSprite()->GetDrawState().flags & TDrawState::kOriginAtPivot);
}

TEST_F(IconTest, AnOpenShopMessageLeavesTheIconsDeaf) {
    auto icon = Make(5, 60, 0, {}, 1, 4);
    int presses = 0;
    icon->SetCallback(KButton::kPressed, [&] { ++presses; });
    // The icon is hovered before the message opens, because the point is what happens to an icon
    // caught in its hover state: the next move has to bring it back to up although the mouse has
    // not left it.
    root->DispatchMouseMove(120, 120);
    ASSERT_EQ(icon->GetButtonState()->GetCurrent(), KButton::kOver);

    KDynamicShop::SetMessagePopupOpen(true);
    EXPECT_FALSE(root->DispatchMouseMove(120, 120));
    EXPECT_EQ(icon->GetButtonState()->GetCurrent(), KButton::kUp) << "moved out";
    EXPECT_FALSE(root->DispatchMouseDown(120, 120));
    EXPECT_FALSE(root->DispatchMouseUp(120, 120));
    EXPECT_EQ(presses, 0);

    KDynamicShop::SetMessagePopupOpen(false);
    EXPECT_TRUE(root->DispatchMouseDown(120, 120));
    // The callback counts on the press itself; no release has been sent since the message was
    // closed.
    EXPECT_EQ(presses, 1);

    // An icon that goes takes the flag down with it.
    KDynamicShop::SetMessagePopupOpen(true);
    // Both the parent's and the test's reference have to go before the icon is destroyed, and its
    // destruction is what clears the flag.
    root->RemoveChild(icon);
    icon.reset();
    EXPECT_FALSE(KDynamicShop::IsMessagePopupOpen());
}

// --- The carousel ---

TEST_F(ShopTest, TheShopOpensPausedWithItsCardBarAndFifteenIcons) {
    KShopDrag::SetDraggedItem(kUpgradeArmchair); // left over from an earlier level
    Open(4, 500);
    ASSERT_TRUE(shop);
    EXPECT_EQ(KShopDrag::GetDraggedItem(), -1) << "the floor sees nothing carried";
    EXPECT_EQ(shop->GetName(), str("dynamicshop"));
    EXPECT_EQ(shop->GetParent(), KTutorial::PeekInstance());
    EXPECT_EQ(shop->GetBudget(), 500);
    EXPECT_EQ(shop->GetBudgetText()->GetText(), str("500"));
    EXPECT_TRUE(shop->HoldsLevelPaused());
    EXPECT_EQ(StageState(), KEntityUpdate::kPaused);
    // The card is centred on the screen.
    const TDrawState& card = shop->GetPopup()->GetDrawState();
    EXPECT_TRUE(card.flags & TDrawState::kOriginAtPivot);
    // The origin is half the 640 x 500 card minus half the 1024 x 768 screen, (-192, -134). The
    // card's corner therefore lies at (192, 134), and 192 + 320 = 512 and 134 + 250 = 384 put its
    // middle in the middle of the screen.
    EXPECT_EQ(card.origin, TVec2(320 - 512, 250 - 384));
    for (int item = 1; item <= kUpgradeItems; ++item) {
        const auto icon = shop->GetIcon(item);
        ASSERT_TRUE(icon) << item;
        EXPECT_EQ(icon->GetName(), str::Printf("upgrade_icon_%d", item));
        EXPECT_EQ(icon->GetParent(), shop);
    }
    // Unaffordable and locked icons look grey from the start; only the locked one has the lock
    // and takes no press (pressing an unaffordable one says why).
    EXPECT_EQ(Texture(shop->GetIcon(5), KButton::kUp), Library("item5"));
    EXPECT_EQ(Texture(shop->GetIcon(5), KButton::kOver), Library("item5rollover"));
    // Items 10 and 9 unlock on levels 10 and 9, so both are locked on level 4 and show the grey
    // picture in the hover state too.
    for (int item : {10, 9})
        for (int state : {KButton::kUp, KButton::kOver})
            EXPECT_EQ(Texture(shop->GetIcon(item), state), Library(str::Printf("item%ddisable", item)));
    EXPECT_FALSE(shop->GetIcon(9)->IsInputEnabled());
    EXPECT_EQ(shop->GetIcon(9)->GetLock()->GetParent(), shop->GetIcon(9));
    // With 100 to spend, item 6 at 200 is unlocked but too dear. It keeps taking presses so that
    // the shop can answer with a message; after a purchase, by contrast, unaffordable icons are
    // disabled and locked.
    Open(4, 100);
    EXPECT_EQ(Texture(shop->GetIcon(6), KButton::kUp), Library("item6disable"));
    EXPECT_TRUE(shop->GetIcon(6)->IsInputEnabled());
    EXPECT_FALSE(shop->GetIcon(6)->GetLock());
}

TEST_F(ShopTest, TheFirstViewCountsFullPricesAndFillsUpInCarouselOrder) {
    struct Case {
        const char* what;
        int level, money;
        std::vector<int> shown;
    } const cases[] = {
        {"nothing affordable: the carousel's first seven", 4, 0, {8, 3, 5, 1, 4, 6, 7}},
        // Item 8 costs 120 on sale, but the first view asks for its full 150.
        {"eight affordable: the first seven of them", 4, 125, {3, 5, 1, 4, 7, 2, 13}},
        {"four affordable, then the rest in order", 4, 90, {5, 4, 7, 13, 8, 3, 1}},
        {"levels 22 to 24 open one step on", 22, 5000, {3, 5, 1, 4, 6, 7, 11}},
    };
    // With 125, the items affordable at full price are 3, 5, 1, 4, 7, 2, 13 and 14 in carousel
    // order, so 14 falls off the seven places. With 90 it is 5, 4, 7 and 13, and the remaining
    // three places are filled from the front of the carousel with 8, 3 and 1. On level 22 the view
    // would begin with item 8 and is moved on by one. Places are 70 apart, from x 280 to 700.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(c.level, c.money);
        EXPECT_EQ(shop->GetShownItems(), c.shown);
        for (size_t k = 0; k < c.shown.size(); ++k)
            EXPECT_EQ(shop->GetIcon(c.shown[k])->GetPosition(), TVec2(280.0f + 70.0f * float(k), 280.0f));
    }
    // Item 8 looks affordable at its sale price all the same.
    Open(4, 125);
    EXPECT_EQ(Texture(shop->GetIcon(8), KButton::kOver), Library("item8rollover"));
    EXPECT_EQ(shop->GetIcon(8)->GetPriceLabel()->GetText(), str("120"));
}

TEST_F(ShopTest, TheArrowsTurnTheCarouselRoundItsFifteenItems) {
    Open(4, 0);
    // With no money the view is the carousel's plain beginning, so the numbers show the wrap
    // alone: one step back from 1 is 15, and one step on from 15 is 1 again.
    shop->ScrollBack();
    EXPECT_EQ(shop->GetCarouselStart(), 15);
    EXPECT_EQ(shop->GetShownItems(), (std::vector<int>{15, 8, 3, 5, 1, 4, 6}));
    shop->ScrollNext();
    EXPECT_EQ(shop->GetCarouselStart(), 1);
    EXPECT_EQ(shop->GetShownItems(), (std::vector<int>{8, 3, 5, 1, 4, 6, 7}));
    // Pressing the next arrow.
    Click(796, 312);
    EXPECT_EQ(shop->GetCarouselStart(), 2);
    EXPECT_EQ(shop->GetShownItems(), (std::vector<int>{3, 5, 1, 4, 6, 7, 11}));

    // Nothing turns while a message is open.
    shop->ShowShopMessage("notenoughcash");
    shop->ScrollNext();
    EXPECT_EQ(shop->GetCarouselStart(), 2);
}

TEST_F(ShopTest, HoveringAnIconDescribesTheItemOrWhenItIsSold) {
    Open(4, 0);
    // The second argument says that the mouse has left: false writes a description and true clears
    // it. The description depends on the unlock level: item 5 is on sale, item 9 comes later in
    // the same venue, and item 12 waits for level 30, which lies in venue 3.
    shop->OnIconHover(shop->GetIcon(5), false);
    EXPECT_EQ(shop->GetDescription()->GetText(), str("item5"));
    shop->OnIconHover(shop->GetIcon(9), false);
    EXPECT_EQ(shop->GetDescription()->GetText(), str("unlocked_on_level 9"));
    // Unlocked two venues ahead, it still names the next chapter.
    shop->OnIconHover(shop->GetIcon(12), false);
    EXPECT_EQ(shop->GetDescription()->GetText(), str("chapter 2: venue2"));
    shop->OnIconHover(shop->GetIcon(12), true);
    EXPECT_EQ(shop->GetDescription()->GetText(), str());
}

// --- Purchases ---

TEST_F(ShopTest, PurchasesAreRefusedInTheirOrderWithTheirMessages) {
    struct Case {
        const char* what;
        int money;
        std::vector<int> bought; // bought first, all accepted
        int press;
        const char* message; // empty: accepted
        int budget_after;
    } const cases[] = {
        {"on sale, 150 - 30 against 120", 120, {}, 8, "", 0},
        {"on sale, 150 - 30 against 119", 119, {}, 8, "notenoughcash", 119},
        {"a fifth kind", 5000, {1, 2, 4, 5}, 7, "notenoughspace", 5000 - 350},
        {"a fifth kind it cannot pay for either", 350, {1, 2, 4, 5}, 7, "notenoughspace", 0},
        {"more of a kind in a full bar", 5000, {1, 2, 4, 5}, 5, "", 5000 - 410},
        {"the tenth unit", 5000, {5, 5, 5, 5, 5, 5, 5, 5, 5}, 5, "cantbuymorethannineupg", 5000 - 540},
    };
    // Items 1, 2, 4 and 5 cost 100 + 110 + 80 + 60 = 350 and fill the four slots. A fifth kind is
    // refused for space even at a budget of 0, so space is checked before cash. Another item 5
    // needs no new slot and is accepted, 350 + 60 = 410. Nine units of item 5 cost 540, and the
    // tenth is refused although there is money left.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Open(4, c.money);
        for (int item : c.bought) {
            // The shop is called directly because a click could not reach every case: item 2 is
            // not in the first view with 5000, and with the budget at 0 the icons are disabled
            // after the last purchase. The refusals must hold in the shop itself and not just
            // through its icons.
            shop->OnIconPressed(shop->GetIcon(item));
            ASSERT_EQ(Message(), "") << "item " << item;
        }
        shop->OnIconPressed(shop->GetIcon(c.press));
        EXPECT_EQ(Message(), c.message);
        EXPECT_EQ(shop->IsMessageOpen(), *c.message != 0);
        EXPECT_EQ(shop->GetBudget(), c.budget_after);
        EXPECT_EQ(Economy()->GetBudget(), c.budget_after);
        // Budget and spend have to move together: on a refusal both stay as they were, and on a
        // purchase they change by the same price. The shop's copy, the economy's copy and the text
        // on the screen are all compared.
        EXPECT_EQ(Economy()->GetSpent(), c.money - c.budget_after);
        EXPECT_EQ(shop->GetBudgetText()->GetText(), str::FromInt(c.budget_after));
    }
}

TEST_F(ShopTest, AMessageBlocksTheShopUntilItIsClosed) {
    Open(4, 100);
    // Item 3 costs 120 against 100. Its icon is shown in the seventh place and still takes a
    // press, since nothing has been bought yet.
    ClickIcon(3);
    ASSERT_EQ(Message(), "notenoughcash");
    EXPECT_TRUE(KDynamicShop::IsMessagePopupOpen());
    EXPECT_EQ(shop->GetMessagePopup()->GetParent(), KTutorial::PeekInstance());
    EXPECT_EQ(shop->GetMessagePopup()->GetLayer(), 3);
    EXPECT_FALSE(shop->GetDoneButton()->IsInputEnabled());
    ClickIcon(5);
    EXPECT_TRUE(Bar().empty()) << "the icons are deaf";
    shop->ShowDoneConfirm(
        "sure?", [] {}, [] {});
    // The request to leave is dropped and not kept for later, so closing the message does not
    // bring up the question.
    EXPECT_FALSE(shop->GetConfirmPopup()) << "done is ignored";

    Click(512, 384 + 150); // the message's OK
    EXPECT_FALSE(shop->GetMessagePopup());
    EXPECT_FALSE(KDynamicShop::IsMessagePopupOpen());
    EXPECT_TRUE(shop->GetDoneButton()->IsInputEnabled());
    ClickIcon(5);
    EXPECT_EQ(Bar(), std::vector<std::string>{"item5 x1 in 1"});
}

TEST_F(ShopTest, AfterAPurchaseEveryUnaffordableIconTurnsGrey) {
    Open(4, 200);
    EXPECT_TRUE(shop->GetIcon(1)->IsInputEnabled());
    ClickIcon(1); // 100 left
    EXPECT_EQ(shop->GetBudget(), 100);
    // With 100 left, item 1 at exactly 100 stays enabled, so a price equal to the budget is
    // affordable. Item 2 at 110 and item 8 at its sale price of 120 are not, and item 9 is locked
    // by its level in any case.
    for (const auto& [item, enabled] : std::vector<std::pair<int, bool>>{
             {1, true}, {2, false}, {3, false}, {4, true}, {5, true}, {8, false}, {9, false}, {13, true}})
        EXPECT_EQ(shop->GetIcon(item)->IsInputEnabled(), enabled) << item;
    EXPECT_EQ(shop->GetIcon(2)->GetLock()->GetParent(), shop->GetIcon(2));
    // The purchase plays its effect over the slot, with the effect's count of particles set.
    const std::shared_ptr<KFxSprite> effect = shop->GetBarEffect();
    ASSERT_TRUE(effect);
    EXPECT_EQ(effect->GetPosition(), TVec2(744, 722));
    // The effect's script asks for 4 particles, so reading 30 here shows that the shop set its own
    // number after the script had run.
    lua_State* state = effect->GetFx()->GetSystem().GetLuaState();
    lua_getglobal(state, "gNumParticles");
    EXPECT_EQ(lua_tonumber(state, -1), 30);
    lua_pop(state, 1);
    // The two runs end at 1900 and 2100 milliseconds, on either side of the two seconds, which
    // leaves a margin for the length of a frame.
    rig.RunFor(1900);
    EXPECT_EQ(effect->GetParent(), shop);
    rig.RunFor(200);
    EXPECT_FALSE(effect->GetParent()) << "gone after two seconds";
}

// --- The bar ---

TEST_F(ShopTest, AFreedSlotIsTakenByTheNextNewItemAtTheEndOfTheBar) {
    Open(4, 1000);
    for (int item : {5, 1, 4})
        ClickIcon(item);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"item5 x1 in 1", "item1 x1 in 2", "item4 x1 in 3"}));
    // Selling the last unit removes the entry and frees slot 1, while the others keep their slots.
    // Item 7 then takes slot 1 but is appended to the entries, so the list's order is the order of
    // purchase and not of place.
    SellBack(5);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"item1 x1 in 2", "item4 x1 in 3"}));
    EXPECT_FALSE(shop->GetBarIcon("item5"));
    ClickIcon(7);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"item1 x1 in 2", "item4 x1 in 3", "item7 x1 in 1"}));
    EXPECT_EQ(shop->GetBarIcon("item7")->GetPosition(), TVec2(744, 722));
    ClickIcon(1);
    EXPECT_EQ(Bar()[0], "item1 x2 in 2");
    EXPECT_EQ(shop->GetBarEffect()->GetPosition(), TVec2(816, 722)) << "over the item's own slot";
    const auto units =
        std::dynamic_pointer_cast<KGameTextSprite>(shop->GetBarIcon("item1")->FindChild("dyshp_text", 2));
    ASSERT_TRUE(units);
    EXPECT_EQ(units->GetText(), str("2"));
}

TEST_F(ShopTest, SellingBackRefundsTodaysPriceThroughTheDeleteArea) {
    Open(4, 1000);
    ClickIcon(8); // 120 on sale
    ClickIcon(8);
    // Two units at 150 - 30 = 120 leave 1000 - 240 = 760. The same sale price is what each unit
    // gives back below.
    ASSERT_EQ(shop->GetBudget(), 760);
    // The delete area of the button at (px, py), 22 x 22: from (px - 32, py - 37) to (px + 10, py + 10),
    // the right and bottom edges left out; only where the bar's picture of the item is hit.
    const TVec2 at = DeleteButtonOf(8);
    ASSERT_EQ(at, TVec2(762, 704));
    struct Point {
        int dx, dy;
        bool sells;
    } const points[] = {{0, 0, true},   {-32, -14, true}, {-33, 0, false}, {9, 9, true},
                        {10, 0, false}, {0, 10, false},   {-18, 18, false}};
    int units = 2;
    // Most points test an edge: -32 is still inside and -33 is not, 9 is inside and 10 is not. The
    // second point has y 690, which is 32 above the icon's place at 722, half its picture. The
    // last point is (744, 722), the icon's own place, and shows that a click on the picture
    // outside the delete area sells nothing.
    for (const Point& p : points) {
        SCOPED_TRACE(testing::Message() << p.dx << "," << p.dy);
        // A point can be tested only while there is a unit to sell. Buying again after the last
        // one is gone takes slot 1 once more, the lowest free one, so the button position found
        // before the loop stays right.
        if (units == 0) {
            ClickIcon(8);
            units = 1;
        }
        const int budget = shop->GetBudget();
        Click(int(at.x) + p.dx, int(at.y) + p.dy);
        EXPECT_EQ(shop->GetBudget(), budget + (p.sells ? 120 : 0));
        units -= p.sells;
        EXPECT_EQ(shop->GetUnitsOfItem("item8"), units);
    }
    EXPECT_EQ(Economy()->GetSpent(), 1000 - shop->GetBudget());
    EXPECT_EQ(shop->GetBudgetText()->GetText(), str::FromInt(shop->GetBudget()));
}

// --- Leaving the shop ---

TEST_F(ShopTest, DoneAsksAndThenLeavesTheBarAndLetsTheLevelRun) {
    Open(4, 1000);
    ClickIcon(5);
    Click(512, 584); // done
    ASSERT_TRUE(shop->GetConfirmPopup());
    EXPECT_TRUE(KDynamicShop::IsMessagePopupOpen());
    // The answers stand at 118 to either side of the message's middle: right is no and left is
    // yes. No closes the question alone; yes closes the shop and runs the level.
    Click(512 + 118, 384 + 150); // no
    EXPECT_FALSE(shop->GetConfirmPopup());
    EXPECT_TRUE(shop->HoldsLevelPaused());

    Click(512, 584);
    Click(512 - 118, 384 + 150); // yes
    EXPECT_FALSE(shop->GetPopup());
    EXPECT_FALSE(shop->GetConfirmPopup());
    EXPECT_FALSE(shop->GetDoneButton());
    EXPECT_FALSE(shop->HoldsLevelPaused());
    EXPECT_EQ(StageState(), KEntityUpdate::kRunning);
    for (int item = 1; item <= kUpgradeItems; ++item)
        EXPECT_FALSE(shop->GetIcon(item)) << item;
    ASSERT_TRUE(shop->GetBarIcon("item5"));
    EXPECT_EQ(shop->GetBar()->GetParent(), shop);
    EXPECT_FALSE(shop->GetBarIcon("item5")->FindChild("pos_del_upg", 2)) << "nothing is sold back in play";
    EXPECT_EQ(shop->GetCarriedItem(), -1);
    // A press on the floor is the level's.
    EXPECT_FALSE(shop->OnMouseDown(300, 500));
}

// --- Placing bought units in play ---

class PlacingTest : public ShopTest {
protected:
    // Buys the items in order and leaves the shop.
    void BuyAndPlay(std::initializer_list<int> items) {
        // The items have to be in the first view, which with 1000 on level 4 is 8, 3, 5, 1, 4, 6
        // and 7. An empty list leaves the shop with an empty bar, for tests that light the targets
        // themselves.
        Open(4, 1000);
        for (int item : items)
            ClickIcon(item);
        Click(512, 584);
        Click(512 - 118, 384 + 150);
        ASSERT_FALSE(shop->GetPopup());
    }
    TVec2 BarPoint(int item) {
        // As with the delete button, an item that is not on the bar answers a point off the
        // screen, so a click on it does nothing.
        const std::shared_ptr<KGameSprite> icon = shop->GetBarIcon(str::Printf("item%d", item));
        return icon ? icon->GetWorldPosition() : TVec2(-1000, -1000);
    }
    void ClickBar(int item) {
        const TVec2 at = BarPoint(item);
        Click(int(at.x), int(at.y));
    }
    std::shared_ptr<KCabinet> AddCabinet(const char* size, const TVec2& at) {
        // Cabinets are made by the map's own loader, so the map knows them and the shop finds them
        // as targets. The name counts on from those already there: the first is "cabinet1" and the
        // next "cabinet2". The size text is the number of stands.
        const std::shared_ptr<KMap>& map = main->GetStage()->GetMap();
        return std::dynamic_pointer_cast<KCabinet>(map->GetLoaderMapObjects()->CreateMapObject(
            str::Printf("cabinet%d",
                        int(map->GetMapObjects(KMapObject::kTypeCabinet, kAnySubtype).size()) + 1),
            size, 0, 0, at));
    }
};

TEST_F(PlacingTest, AUnitPickedFromTheBarRidesThePointerAndGoesBackFree) {
    BuyAndPlay({5, 4, 4, 8});
    ASSERT_EQ(Bar(), (std::vector<std::string>{"item5 x1 in 1", "item4 x2 in 2", "item8 x1 in 3"}));
    // The fixture has no cabinet pictures: the level's zone widens the one-stand cabinet's hit box
    // to x 200 to 299, y 208 to 267.
    KGameGlobal::GetInstance()->SetGlobal("zonecab1_xfixleft", "-100");
    KGameGlobal::GetInstance()->SetGlobal("zonecab1_yfixup", "-60");
    const auto small = AddCabinet("1", {300, 268});
    const auto full = AddCabinet("3", {700, 268});
    // Remembered before anything is carried, to show at the end that picking up, putting back and
    // using units moves no money.
    const int budget = shop->GetBudget();
    const int spent = Economy()->GetSpent();

    // One of two units: the bar keeps the entry with one fewer; a new picture is carried.
    const std::shared_ptr<KGameSprite> fourIcon = shop->GetBarIcon("item4");
    ClickBar(4);
    EXPECT_EQ(shop->GetCarriedItem(), 4);
    EXPECT_EQ(KShopDrag::GetDraggedItem(), 4);
    EXPECT_TRUE(shop->IsCarryingFromBar());
    ASSERT_TRUE(shop->GetCarriedIcon());
    // As one unit stays behind, the bar needs its own picture and the pointer gets a second one.
    // Further down, where the last unit is taken, it is the bar's own picture that moves.
    EXPECT_NE(shop->GetCarriedIcon(), fourIcon);
    EXPECT_EQ(shop->GetCarriedIcon()->GetParent(), shop);
    EXPECT_EQ(Bar()[1], "item4 x1 in 2");
    EXPECT_EQ(std::dynamic_pointer_cast<KGameTextSprite>(fourIcon->FindChild("dyshp_text", 2))->GetText(),
              str("1"));
    rig.Root()->DispatchMouseMove(400, 300);
    EXPECT_EQ(shop->GetCarriedIcon()->GetWorldPosition(), TVec2(400, 300));

    // A click on another icon puts the carried unit back instead of taking a second.
    ClickBar(8);
    EXPECT_EQ(shop->GetCarriedItem(), -1);
    EXPECT_FALSE(shop->GetCarriedIcon());
    EXPECT_EQ(Bar()[1], "item4 x2 in 2");

    // Item 5's last unit frees its slot at once; a floor object that uses it ends the drag.
    ClickBar(5);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"item4 x2 in 2", "item8 x1 in 3"}));
    // Stands for a floor object that has used the unit: the drag ends without putting it back, so
    // item 5 is gone for good and slot 1 stays free.
    KShopDrag::CancelDrag();
    EXPECT_EQ(shop->GetCarriedItem(), -1);
    EXPECT_FALSE(shop->GetCarriedIcon());
    EXPECT_FALSE(shop->IsItemButtonHit(5, int(BarPoint(8).x), int(BarPoint(8).y)));

    // Item 8's last unit: its own bar picture is carried, the cabinets that can grow glow, and a
    // click on empty floor leaves it all as it is.
    const std::shared_ptr<KGameSprite> eightIcon = shop->GetBarIcon("item8");
    const TVec2 eightAt = BarPoint(8);
    EXPECT_TRUE(shop->IsItemButtonHit(8, int(eightAt.x), int(eightAt.y)));
    ClickBar(8);
    // No unit of item 8 is left on the bar, so the existing picture is carried and its slot is
    // freed as well.
    EXPECT_EQ(shop->GetCarriedIcon(), eightIcon);
    EXPECT_TRUE(small->GetUpgradeHighlight());
    EXPECT_FALSE(full->GetUpgradeHighlight());
    EXPECT_FALSE(shop->IsOverFloorTarget(100, 100));
    // The point lies inside the widened box of the small cabinet, and (100, 100) lies outside it.
    // The click there must neither drop the unit nor put out the glow.
    EXPECT_TRUE(shop->IsOverFloorTarget(250, 250));
    Click(100, 100);
    EXPECT_EQ(shop->GetCarriedItem(), 8);
    EXPECT_TRUE(small->GetUpgradeHighlight());

    // Back on the bar it takes the lowest free slot, without a delete button, for nothing.
    Click(int(BarPoint(4).x), int(BarPoint(4).y));
    // Item 8 was in slot 3 but comes back in slot 1, which item 5 left free. Any place on the bar
    // will do for putting it back; here it is item 4's icon that is clicked.
    EXPECT_EQ(Bar(), (std::vector<std::string>{"item4 x2 in 2", "item8 x1 in 1"}));
    EXPECT_FALSE(shop->GetBarIcon("item8")->FindChild("pos_del_upg", 2));
    EXPECT_FALSE(small->GetUpgradeHighlight());
    EXPECT_EQ(KShopDrag::GetDraggedItem(), -1);
    EXPECT_EQ(shop->GetBudget(), budget);
    EXPECT_EQ(Economy()->GetSpent(), spent);
}

// A unit in hand when the level ends is not lost: it goes back to the bar and is remembered.
TEST_F(PlacingTest, AUnitCarriedAtTheLevelsEndIsRemembered) {
    BuyAndPlay({5, 4, 4});
    ClickBar(5);
    ASSERT_EQ(shop->GetCarriedItem(), 5);
    ASSERT_EQ(Bar(), (std::vector<std::string>{"item4 x2 in 2"}));
    // Emptied first, so the text found afterwards can come only from the save.
    rig.Script()->SetGlobalString("last_level_upgrades", "");
    shop->SaveLastLevelUpgrades();
    EXPECT_EQ(shop->GetCarriedItem(), -1);
    // The carried unit is put back first, which makes item 5 the last entry. The text is written
    // from the last entry to the first, so it reads 5 with one unit and then 4 with two.
    EXPECT_EQ(rig.Script()->GetGlobalString("last_level_upgrades"), str("5,1-4,2"));
}

TEST_F(PlacingTest, EachItemLightsTheCabinetsThatCanTakeIt) {
    BuyAndPlay({});
    const auto full = AddCabinet("1", {300, 268});
    const auto roomy = AddCabinet("3", {700, 268});
    // Takes one item out so that the large cabinet has a free stand. Items 8, 11 and 12 light the
    // one-stand cabinet and not the three-stand one, items 13 to 15 light the cabinet with room
    // for another item, and items 5, 3 and 1 light neither.
    roomy->TakeItem();
    const struct {
        int item;
        bool full;
        bool roomy;
    } cases[] = {{8, true, false},  {11, true, false}, {12, true, false},
                 {13, false, true}, {14, false, true}, {15, false, true},
                 {5, false, false}, {3, false, false}, {1, false, false}};
    for (const auto& c : cases) {
        shop->ShowTargets(c.item);
        EXPECT_EQ(bool(full->GetUpgradeHighlight()), c.full) << c.item;
        EXPECT_EQ(bool(roomy->GetUpgradeHighlight()), c.roomy) << c.item;
        shop->HideTargets(c.item);
        EXPECT_FALSE(full->GetUpgradeHighlight() || roomy->GetUpgradeHighlight()) << c.item;
    }
}

// A patience item carried over the floor lights the waiting customers, a speed item the player
// character; each goes dark when the item is put back.
TEST_F(PlacingTest, PatienceItemsLightTheCustomersAndSpeedItemsThePlayer) {
    BuyAndPlay({});
    const std::shared_ptr<TRecordingCustomers> customers = rig.Customers();
    const std::shared_ptr<TRecordingPlayer> player = rig.Player();
    ASSERT_TRUE(customers && player);
    // Nothing is carried here; the targets are lit and put out directly. Items 5 and 8 are the
    // counter-examples that must light neither the customers nor the player.
    for (const int item : {1, 2, 9, 3, 4, 10, 5, 8}) {
        shop->ShowTargets(item);
        EXPECT_EQ(customers->upgradeTargetsShown, item == 1 || item == 2 || item == 9) << item;
        EXPECT_EQ(player->highlighted, item == 3 || item == 4 || item == 10) << item;
        shop->HideTargets(item);
        EXPECT_FALSE(customers->upgradeTargetsShown || player->highlighted) << item;
    }
}

// --- Remembered upgrades ---

struct sRestoreCase {
    // Pairs of item and units joined by "-", so "8,1-3,2" is one unit of item 8 and two of item 3.
    // The skipped field is the number of log messages expected about entries that were left out.
    const char* text;
    int level;
    std::vector<std::string> bar;
    size_t skipped;
};

// Found by the test framework through the parameter's namespace, so a failure names the text and
// the level instead of the raw bytes of the struct.
void PrintTo(const sRestoreCase& c, std::ostream* os) {
    *os << '"' << c.text << "\" on level " << c.level;
}

class RestoreTest : public ShopTest, public ::testing::WithParamInterface<sRestoreCase> {};

TEST_P(RestoreTest, RemembersUnitsFreeInItemOrderAndSkipsWhatNoBarHolds) {
    const sRestoreCase& c = GetParam();
    // Set before Open because the shop reads it while it opens. The money does not matter:
    // remembered units are not paid for.
    rig.Script()->SetGlobalString("last_level_upgrades", c.text);
    Open(c.level, 1000);
    EXPECT_EQ(Bar(), c.bar);
    EXPECT_EQ(Economy()->GetSpent(), 0) << "for nothing";
    for (const auto& entry : shop->GetBarEntries())
        EXPECT_TRUE(shop->GetBarIcon(entry->GetName())->FindChild("pos_del_upg", 2)) << "sold back as bought";
    EXPECT_EQ(rig.LogCount("remembered upgrades skip"), c.skipped);
}

// Entries are placed in item order, so 3 comes before 8. A repeated item keeps its first count,
// without a message. In the long text 0 and 16 are no items, 3 has no units, 4 has more than nine,
// and 7 would be a fifth kind after 1, 2, 5 and 6: five skips. The last text has an entry that is
// no pair and one with a number too large for an item. Level 14 restores nothing and logs nothing.
INSTANTIATE_TEST_SUITE_P(
    Texts, RestoreTest,
    ::testing::Values(sRestoreCase{"8,1-3,2", 4, {"item3 x2 in 1", "item8 x1 in 2"}, 0},
                      sRestoreCase{"", 4, {}, 0}, sRestoreCase{"8,1-3,2", 14, {}, 0},
                      sRestoreCase{"3,2-3,5", 4, {"item3 x2 in 1"}, 0},
                      sRestoreCase{"0,1-16,2-3,0-4,10-7,1-6,1-5,1-1,1-2,1",
                                   4,
                                   {"item1 x1 in 1", "item2 x1 in 2", "item5 x1 in 3", "item6 x1 in 4"},
                                   5},
                      sRestoreCase{"abc-9999999999999,1", 4, {}, 2}),
    [](const ::testing::TestParamInfo<sRestoreCase>& info) { return "case" + std::to_string(info.index); });

TEST_F(ShopTest, TheBarLeftAtALevelsEndComesBackInTheNextShopWithAShop) {
    rig.Script()->SetGlobalString("last_level_upgrades", "8,1-3,2");
    Open(24, 1000);
    // Emptied after the shop has read it, so that the save has to rebuild the text from the bar.
    // The bar holds item 3 and then item 8, and writing the last entry first gives back the text
    // it started from, which keeps the round trip stable.
    rig.Script()->SetGlobalString("last_level_upgrades", "");
    shop->SaveLastLevelUpgrades();
    EXPECT_EQ(rig.Script()->GetGlobalString("last_level_upgrades"), str("8,1-3,2")) << "the last entry first";
    Open(26, 1000);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"item3 x2 in 1", "item8 x1 in 2"}));

    // With nothing remembered the bar of level 4 is empty, and saving an empty bar stores an empty
    // text.
    rig.Script()->SetGlobalString("last_level_upgrades", "");
    Open(4, 1000);
    shop->SaveLastLevelUpgrades();
    EXPECT_EQ(rig.Script()->GetGlobalString("last_level_upgrades"), str(""));
}

// --- The tutorials ---

TEST_F(ShopTest, LevelThreesLessonGivesItemsEightAndThreeAndLetsOnlyThemBePressed) {
    teaches = {3};
    activeTutorial = true;
    Open(3, 100);
    ASSERT_TRUE(lesson);
    EXPECT_TRUE(lesson->active);
    // The shop starts the lesson itself: it sets step 1 and asks for the pop-up once while it
    // opens. The later steps are set by the test or reached through purchases.
    EXPECT_EQ(lesson->step, 1);
    EXPECT_EQ(lesson->popupsShown, 1);
    // Items 8 and 3 come first and look affordable, whatever they cost; the rest as usual.
    EXPECT_EQ(shop->GetShownItems(), (std::vector<int>{8, 3, 5, 1, 4, 7, 6}));
    EXPECT_EQ(Texture(shop->GetIcon(8), KButton::kOver), Library("item8rollover"));
    EXPECT_EQ(Texture(shop->GetIcon(3), KButton::kOver), Library("item3rollover"));
    EXPECT_EQ(Texture(shop->GetIcon(6), KButton::kOver), Library("item6disable"));
    EXPECT_EQ(shop->GetIcon(8)->GetPriceLabel()->GetText(), str("try"));
    EXPECT_EQ(shop->GetIcon(1)->GetPriceLabel()->GetText(), str("try"));
    EXPECT_FALSE(shop->GetIcon(13)->GetPriceLabel()) << "locked on level 3";

    ClickIcon(8);
    EXPECT_TRUE(Bar().empty()) << "step 1 takes every press";
    lesson->step = 3;
    ClickIcon(3);
    EXPECT_TRUE(Bar().empty()) << "step 3 lets item 8 alone be pressed";
    ClickIcon(8);
    // The press is accepted because the step's id names this item, and the shop then advances the
    // lesson. That makes "buy_3" the current id, so item 3, refused a moment ago, can be bought
    // next.
    EXPECT_EQ(Bar(), std::vector<std::string>{"item8 x1 in 1"});
    EXPECT_EQ(lesson->step, 4) << "the purchase moved the lesson on";
    ClickIcon(3);
    EXPECT_EQ(Bar(), (std::vector<std::string>{"item8 x1 in 1", "item3 x1 in 2"}));
    EXPECT_EQ(shop->GetBudget(), 100) << "free";
    EXPECT_EQ(Economy()->GetSpent(), 0);

    // Step 5: "done" alone.
    ClickIcon(5);
    EXPECT_EQ(Bar().size(), 2u);
    Click(512, 584);
    ASSERT_TRUE(shop->GetConfirmPopup());
    Click(512 - 118, 384 + 150);
    EXPECT_EQ(lesson->step, 6) << "click_done moves it on";
    EXPECT_TRUE(lesson->shopFinished);
    // The shop reports that it is finished but leaves ending the lesson to others, so the lesson
    // can go on into the level.
    EXPECT_EQ(lesson->ends, 0);
}

TEST_F(ShopTest, TheLessonsFreeUnitsLockItemEightAndTheLastGoesBackForNothing) {
    teaches = {3};
    activeTutorial = true;
    Open(3, 1000);
    // Cleared after Open, when the lesson is already running. At step 7 with no ids the icons take
    // presses freely, while the lesson is still active and its units are still free.
    lesson->ids.clear(); // no step gates the icons
    lesson->step = 7;
    ClickIcon(8);
    EXPECT_TRUE(shop->GetIcon(8)->IsInputEnabled());
    ClickIcon(8);
    EXPECT_EQ(shop->GetUnitsOfItem("item8"), 2);
    EXPECT_FALSE(shop->GetIcon(8)->IsInputEnabled()) << "a second free unit locks item 8";
    EXPECT_EQ(shop->GetBudget(), 1000);

    // The price labels come back once the lesson is over; a second refresh changes nothing.
    shop->RefreshBarCounts();
    EXPECT_EQ(shop->GetIcon(1)->GetPriceLabel()->GetText(), str("100"));
    // The "x" is a marker: had the second refresh written the prices again, the label would read
    // "100".
    shop->GetIcon(1)->SetPriceText("x");
    shop->RefreshBarCounts();
    EXPECT_EQ(shop->GetIcon(1)->GetPriceLabel()->GetText(), str("x"));

    lesson->active = false;
    // The first of the two free units is refunded at today's price; the last goes back for nothing.
    SellBack(8);
    // Item 8 is not on sale on level 3, so the refund is the full 150. Nothing was paid for it, so
    // the budget ends above the 1000 it began with and the spend drops below zero.
    EXPECT_EQ(shop->GetBudget(), 1150);
    EXPECT_EQ(Economy()->GetSpent(), -150);
    SellBack(8);
    EXPECT_EQ(shop->GetBudget(), 1150);
    EXPECT_TRUE(Bar().empty());
}

TEST_F(ShopTest, UnderAStepTutorialNothingIsCheckedAgainstTheBudget) {
    // Level 5 teaches with a tutorial that is active while the shop is open: no cash check.
    teaches = {5};
    activeTutorial = true;
    Open(5, 100);
    ClickIcon(3); // 120
    EXPECT_EQ(Message(), "");
    // The price is taken off without a check, 100 - 120 = -20. No item costs that little, so the
    // refresh after the purchase disables all the icons, and that is what stops a second one.
    EXPECT_EQ(shop->GetBudget(), -20);
    EXPECT_EQ(shop->GetBudgetText()->GetText(), str("-20"));
    EXPECT_EQ(Economy()->GetSpent(), 120);
    for (int item = 1; item <= kUpgradeItems; ++item)
        EXPECT_FALSE(shop->GetIcon(item)->IsInputEnabled()) << item;
    ClickIcon(5);
    EXPECT_EQ(shop->GetBudget(), -20) << "every icon is grey now: one purchase past the budget at most";

    // The level is won: the spend is stored as it is and the next level starts in debt when the
    // level earned less than the overspend.
    Economy()->SaveLevelScore(10);
    // The score and the spend are stored separately, and a new handler for level 6 works out its
    // budget from them: 100 + 10 - 120 = -10, with no stop at 0.
    Economy()->SaveSpentMoney();
    EXPECT_EQ(KEconomyHandler::GetSpentMoney(5), 120);
    EXPECT_EQ(KEconomyHandler(6).GetBudget(), 100 + 10 - 120);
    // The better score replaces the 10 and is not added to it, so the next budget is 280 and not
    // 290.
    Economy()->SaveLevelScore(300);
    EXPECT_EQ(KEconomyHandler(6).GetBudget(), 100 + 300 - 120);
}

} // namespace
