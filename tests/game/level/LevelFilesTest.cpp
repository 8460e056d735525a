// The level reader over small level files: what each part of the level is handed, with the files'
// defaults (absent and empty differ), the list rules, the precedence of the global blocks, grid
// places, the map the player left in the venue's previous level (plain XML, no includes), and the
// score, star-price and upgrade-price files; and the numbers of the game's codes that files and the
// remembered upgrades hold, written out.
#include "core/system/TPrefsDB.h"
#include "game/floor/JewelType.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/Lesson.h"
#include "game/floor/RequestKind.h"
#include "game/floor/ScoreKind.h"
#include "game/level/KGameData.h"
#include "game/level/KLevelHud.h"
#include "game/level/KLoadGameData.h"
#include "game/level/KStage.h"
#include "game/progress/KEconomyHandler.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KItemUpgrade.h"
#include "game/progress/MedalKind.h"
#include "game/progress/UpgradeItem.h"
#include "game/progress/Venue.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

using Group = KLevelCustomers::sGroup;

// Each test calls Load once with every file it needs, sometimes those of several levels, and may
// then call rig.LoadLevel again for the next level. What the level's parts were handed is then
// read from the rig's recorders, or from the stage that Load returns.
class LevelFilesTest : public ::testing::Test {
protected:
    // User 0 is named and made current before a test body runs, so a test can set user strings
    // before its first Load.
    void SetUp() override {
        rig.Prefs().SetString("name", "Ada", 0, true);
        rig.Prefs().SetCurrentUser(0);
    }
    // Writes the files below "levels/" and sets the level up from them.
    std::shared_ptr<KStage> Load(int level, const std::map<std::string, std::string>& files) {
        // The files have to be there before the rig loads and the level is read. They go out in
        // the order of their names, as std::map keeps them, so a test cannot rely on the order it
        // lists them in.
        for (const auto& [name, text] : files)
            rig.WriteFile("levels/" + name, text);
        rig.Load();
        return rig.LoadLevel(level);
    }
    // Answers a copy as std::string, so that EXPECT_EQ compares the characters and not two
    // pointers. A global that is not set and one set to nothing both read as "" here.
    static std::string Global(const char* name) { return KGameGlobal::GetInstance()->GetGlobal(name).CStr(); }

    // GoogleTest builds a new fixture for every test, and for every parameter of FloorBoundTest,
    // so each starts with a rig of its own.
    TGameRig rig{"levelfiles"};
};

// The file lists the blocks in the reverse of their precedence: globalGame, globalVenue,
// globalVenues. A reader that simply let the later element win would give "venues" for all of a, b
// and c; the expected values differ because globalVenues is the weakest block and globalGame the
// strongest.
TEST_F(LevelFilesTest, GlobalsComeFromTheThreeBlocksTheLaterWinning) {
    // Set before the level is read and named in none of its blocks, so only an emptying of the
    // globals can remove it.
    KGameGlobal::GetInstance()->SetGlobal("stale", "from the level before");
    Load(3, {{"level3.xml", "<level><playerdata/>"
                            "<globalGame><c>game</c><d></d></globalGame>"
                            "<globalVenue><b>venue</b><c>venue</c></globalVenue>"
                            "<globalVenues><a>venues</a><b>venues</b><c>venues</c></globalVenues></level>"},
             {"level4.xml", "<level><playerdata/><globalGame><only>1</only></globalGame></level>"}});
    EXPECT_EQ(Global("a"), "venues");
    EXPECT_EQ(Global("b"), "venue");
    EXPECT_EQ(Global("c"), "game") << "whatever the order in the file";
    EXPECT_EQ(Global("d"), "");
    EXPECT_EQ(Global("stale"), "") << "the globals are emptied first";

    // Level 4's file was written by the Load above. It has no venue blocks, so a value of "venues"
    // for a could only be left over from level 3.
    rig.LoadLevel(4);
    EXPECT_EQ(Global("only"), "1");
    EXPECT_EQ(Global("a"), "") << "a level with globalGame alone keeps exactly its values";
}

// Three types cover the cases: one with fields filled in, one with empty elements and one with no
// elements at all. Times stand in the file in seconds and are kept in milliseconds, so a patience
// of 12 becomes 12000.
TEST_F(LevelFilesTest, CustomerTypesTakeTheirDefaultsAbsentAndEmptyApart) {
    Load(1, {{"level1.xml", "<level><playerdata/><customersData>"
                            "<lady id='lady'><patience>12</patience><spawnCabinet>3</spawnCabinet>"
                            "<jewel_score_happy>30</jewel_score_happy><jewel_score_sad>5</jewel_score_sad>"
                            "<chout_score_normal>25</chout_score_normal>"
                            "<individuals><a id='4'/><b id='7'/><c/></individuals></lady>"
                            "<x id='empty'><patience></patience><spawnCabinet></spawnCabinet>"
                            "<jewel_score_happy></jewel_score_happy></x>"
                            "<y id='absent'/></customersData></level>"}});
    const auto& types = rig.Customers()->GetCustomerTypes();
    // Stops the test here if the count is wrong, since the loop below indexes the types without a
    // check.
    ASSERT_EQ(types.size(), 3u);
    struct Row {
        const char* id;
        int patience, spawnCabinet;
        std::array<int, 3> jewel, checkout;
        std::vector<int> looks;
    };
    // The scores are held in the order happy, normal, sad, with -1 where the file gives none:
    // happy 30 and sad 5 make {30, -1, 5}. The looks are the ids of the individuals, 0 for the one
    // without an id. A type without individuals gets its place in the list, counted from 0, so
    // "empty" has 1 and "absent" has 2. A cabinet left empty or out is 1.
    const Row expected[] = {
        {"lady", 12000, 3, {30, -1, 5}, {-1, 25, -1}, {4, 7, 0}},
        {"empty", 0, 1, {-1, -1, -1}, {-1, -1, -1}, {1}},
        {"absent", 0, 1, {-1, -1, -1}, {-1, -1, -1}, {2}},
    };
    for (size_t i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].id);
        EXPECT_STREQ(types[i]->id.CStr(), expected[i].id);
        EXPECT_EQ(types[i]->patience, expected[i].patience);
        EXPECT_EQ(types[i]->spawnCabinet, expected[i].spawnCabinet);
        EXPECT_EQ(types[i]->jewelScores, expected[i].jewel);
        EXPECT_EQ(types[i]->checkoutScores, expected[i].checkout);
        EXPECT_EQ(types[i]->looks, expected[i].looks) << "without individuals: the type's own number";
    }
}

// The element names matter only until the first match. Elements before the first "group" or
// "customer" are passed over, but from there on each sibling counts whatever its name, so "party"
// is a group and "guest" a customer.
TEST_F(LevelFilesTest, GroupsAndTheirCustomersRunFromTheFirstNamedElementOn) {
    Load(
        2,
        {{"level2.xml",
          "<level><playerdata/><globalGame><timeRequestStart>4</timeRequestStart></globalGame>"
          "<customersData><t id='a'/><t id='b'/></customersData>"
          "<customers><note><time>99</time></note>"
          "<group><time>3</time><spawnCabinet>2</spawnCabinet><notACustomer/>"
          "<customer id='b' trigger='1' step='4'><request>ignored<j time=''/><j time='3' count='2' pref='0'/>"
          "</request></customer>"
          "<guest id='nobody'/></group>"
          "<party><customer id='a' trigger='2'/></party></customers></level>"}});
    const std::vector<Group>& groups = rig.Customers()->groups;
    // Had "note" been taken for a group there would be three, and the first would have a time of
    // 99000.
    ASSERT_EQ(groups.size(), 2u) << "the element before the first group is none; the one after is one";
    EXPECT_EQ(groups[0].time, 3000);
    EXPECT_EQ(groups[0].spawnCabinet, 2);
    // The members are "customer" and "guest"; time, spawnCabinet and notACustomer stand before
    // them.
    ASSERT_EQ(groups[0].members.size(), 2u) << "the elements before the first customer are none";
    const KLevelCustomers::sCustomer& first = groups[0].members[0];
    // The type is the place of the id in customersData, counted from 0: 'a' is 0 and 'b' is 1.
    EXPECT_EQ(first.type, 1);
    EXPECT_TRUE(first.tutorialTrigger);
    EXPECT_EQ(first.tutorialStep, 4);
    EXPECT_EQ(first.startOrderTime, 4000) << "the level's own timeRequestStart";
    // Places in a group count from 1, unlike the types.
    EXPECT_EQ(first.groupPosition, 1);
    // Each customer carries its group's time as well, here 3 seconds.
    EXPECT_EQ(first.groupTime, 3000);
    // Only the elements inside the request are jewels; the loose text "ignored" adds none.
    ASSERT_EQ(first.jewels.size(), 2u);
    // An empty time is -1 and not 0, so it stays apart from a time of zero seconds.
    EXPECT_EQ(first.jewels[0].time, -1) << "an empty time";
    EXPECT_EQ(first.jewels[0].count, 1) << "without count";
    EXPECT_EQ(first.jewels[0].pref, 1);
    // Neither "j" element names a jewel, so the number comes from the group's spawnCabinet of 2.
    EXPECT_EQ(first.jewels[0].jewel, 2) << "the group's cabinet";
    EXPECT_EQ(first.jewels[1].time, 3000);
    EXPECT_EQ(first.jewels[1].count, 2);
    EXPECT_EQ(first.jewels[1].pref, 0);
    // A customer of unknown type is kept rather than dropped, and still takes its place in the
    // group. Code that looks up the type by this number has to allow for -1.
    EXPECT_EQ(groups[0].members[1].type, -1) << "an id no type has";
    EXPECT_EQ(groups[0].members[1].groupPosition, 2);
    // The trigger here is '2'. The call to at() throws if the second group has no members, so the
    // test fails instead of reading past the end.
    EXPECT_FALSE(groups[1].members.at(0).tutorialTrigger) << "only 1 sets the trigger";
    // The "party" group has no time element.
    EXPECT_EQ(groups[1].time, 0);
}

// Each map element differs in what it leaves out or gives twice, so the rows below show which
// source wins for the text and for the place.
TEST_F(LevelFilesTest, MapObjectsReachTheFactoryWithTheirTextAndPlace) {
    Load(1, {{"maplevel1.xml",
              "<map><mapobjects>"
              "<cabinet><size></size><loc>9<x>5</x><y>6</y></loc></cabinet>"
              "<cabinet/>"
              "<chair3><loc>table<x>10</x><y>20</y></loc><standPos>2</standPos><subtype>7</subtype></chair3>"
              "<safe><locGrid><x>2</x><y>3</y></locGrid><allLevels>0</allLevels></safe>"
              "<tobin><loc><x>1</x></loc><locGrid><x>4</x><y>4</y></locGrid></tobin>"
              "<Unknown/></mapobjects></map>"}});
    struct Row {
        const char* name;
        const char* text;
        int stand, number;
        TVec2 position;
    };
    // In the first cabinet the empty size gives "0" and hides the text 9 of its "loc"; with no
    // size element at all a cabinet gets "1". The tobin's "loc" has no y, and that y becomes 0
    // rather than being filled from "locGrid". The chair's stand comes from standPos and its
    // number from subtype. The safe is placed although allLevels is 0, as that only matters when a
    // map is carried over.
    const Row expected[] = {
        {"cabinet", "0", 0, 0, {5, 6}},      // an empty size
        {"cabinet", "1", 0, 0, {0, 0}},      // no size, no place
        {"chair3", "table", 2, 7, {10, 20}}, // the text of "loc" itself
        {"safe", "", 0, 0, {100, 91}},       // the middle of cell (2, 3)
        {"tobin", "", 0, 0, {1, 0}},         // "loc" wins over "locGrid"
        {"Unknown", "", 0, 0, {0, 0}},       // handed over; the factory builds nothing for it
    };
    const auto& entries = rig.MapObjects()->entries;
    // The loop runs over the entries and indexes the expected rows with the same i, so the counts
    // must agree first.
    ASSERT_EQ(entries.size(), std::size(expected));
    for (size_t i = 0; i < entries.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(entries[i].name.CStr(), expected[i].name);
        EXPECT_STREQ(entries[i].text.CStr(), expected[i].text);
        EXPECT_EQ(entries[i].standIndex, expected[i].stand);
        EXPECT_EQ(entries[i].number, expected[i].number);
        EXPECT_EQ(entries[i].position, expected[i].position);
    }
    // Asked directly, the factory answers null for a name it does not know, although the reader
    // handed it that name as the sixth entry.
    EXPECT_EQ(rig.MapObjects()->CreateMapObject("Unknown", "", 0, 0, {}), nullptr);
}

// Level 2 carries level 1's stored map over: the level's own map and the stored one share the
// bound, each refusal with its line.
struct FloorBoundCase {
    // The numbers of tables in level 2's own map and in the stored map of level 1.
    size_t own, stored;
    const char* ownLine; // empty: nothing refused
    // Empty under the same rule as ownLine.
    const char* storedLine;
};

// Takes the fixture from LevelFilesTest and only the parameter from WithParamInterface.
// TestWithParam would bring in ::testing::Test a second time, next to the one LevelFilesTest
// already has.
class FloorBoundTest : public LevelFilesTest, public ::testing::WithParamInterface<FloorBoundCase> {
protected:
    // Builds a map with the given number of chairs; 0 gives a map that is well formed but has no
    // objects.
    static std::string MapOf(size_t tables) {
        std::string text = "<map><mapobjects>";
        // The product is taken before the remainder, so x runs from 100 to 780 in steps of 20 and
        // starts again at 100 with the 36th chair. Places may therefore repeat in the large cases;
        // only the number of objects matters.
        for (size_t i = 0; i < tables; ++i)
            text += "<chair><loc><x>" + std::to_string(100 + 20 * i % 700) + "</x><y>500</y></loc></chair>";
        return text + "</mapobjects></map>";
    }
};

// The level's own objects are placed first and the stored ones get what room is left.
TEST_P(FloorBoundTest, AFloorPlacesAtMostItsBoundOfObjectsAndTheSetUpSavesTheProgressOnce) {
    const FloorBoundCase& c = GetParam();
    // Stored before Load, because the set-up of level 2 is what reads it.
    KGameGlobal::GetInstance()->SetUserString("maplevel1.xml", MapOf(c.stored).c_str());
    // Counted after the stored map is set, so that whatever that write commits is left out and the
    // difference below belongs to the load alone.
    const int commits = rig.Prefs().GetCommitCount();
    Load(2, {{"maplevel2.xml", MapOf(c.own)}});
    // With 28 of its own and 10 stored the sum is 38, so 32 are placed; with 28 and 4 all 32 fit
    // exactly.
    const size_t placed = std::min(KLoadGameData::kMaxMapObjects, c.own + c.stored);
    EXPECT_EQ(rig.MapObjects()->entries.size(), placed);
    // An empty line is skipped, and the check below covers the case where both are empty. Each
    // refusal must be logged once for its whole map, not once per object.
    for (const char* line : {c.ownLine, c.storedLine})
        if (*line) EXPECT_EQ(rig.LogCount(line), 1u) << rig.Log();
    // Both refusal texts contain these words, so one count rules out either of them.
    if (!*c.ownLine && !*c.storedLine) EXPECT_EQ(rig.LogCount("map objects"), 0u) << rig.Log();
    // Every table built counts for the player, and the set-up saves the progress once.
    EXPECT_EQ(KGameGlobal::GetInstance()->GetUserInt("number_tables", 0), static_cast<int>(placed));
    // If each table saved its own count, 32 tables would give 32 commits in place of one.
    EXPECT_EQ(rig.Prefs().GetCommitCount(), commits + 1);
}

static_assert(KLoadGameData::kMaxMapObjects == 32, "the lines below name the bound");
// The numbers follow from the bound of 32. After 28 own objects there is room for 4, so 10 stored
// ones leave 6 refused. An own map of 40 loses 8 and leaves no room, so the stored map gets a line
// with 0 placed. An own map of 300 loses 268. The first case reaches the bound exactly and refuses
// nothing.
INSTANTIATE_TEST_SUITE_P(
    LevelFilesTest, FloorBoundTest,
    ::testing::Values(
        FloorBoundCase{28, 4, "", ""},
        FloorBoundCase{28, 10, "", "the stored map names 10 map objects; the first 4 are placed, 6 refused"},
        FloorBoundCase{40, 3, "the map names 40 map objects; the first 32 are placed, 8 refused",
                       "the stored map names 3 map objects; the first 0 are placed, 3 refused"},
        FloorBoundCase{300, 0, "the map names 300 map objects; the first 32 are placed, 268 refused", ""}));

TEST_F(LevelFilesTest, TheVenuesPreviousMapGivesWhatItCarriesOverReadAsPlainXml) {
    // The stored map names a file through "includes": it stays unread.
    const std::string stored = "<map><includes><i>extra</i></includes><mapobjects>"
                               "<chair2><allLevels>0</allLevels></chair2><chair4/>"
                               "<cabinet2><allLevels>1</allLevels></cabinet2></mapobjects></map>";
    // The same map is stored for levels 12 and 13, so level 13 does have a previous map it could
    // take. That nothing comes from it is due to the change of venue, and level 14 shows that the
    // same text does carry over within one.
    KGameGlobal::GetInstance()->SetUserString("maplevel12.xml", stored.c_str());
    KGameGlobal::GetInstance()->SetUserString("maplevel13.xml", stored.c_str());
    // extra.xml is really written, so an include that was followed would show up as "fromInclude"
    // in the names.
    Load(13, {{"maplevel13.xml", "<map><mapobjects><safe/></mapobjects></map>"},
              {"maplevel14.xml", "<map><mapobjects><safe/></mapobjects></map>"},
              {"extra.xml", "<map><mapobjects><fromInclude/></mapobjects></map>"}});
    std::vector<std::string> names;
    for (const auto& entry : rig.MapObjects()->entries)
        names.push_back(entry.name.CStr());
    EXPECT_EQ(names, std::vector<std::string>{"safe"}) << "level 13 opens venue 2: nothing carried over";

    rig.LoadLevel(14);
    // The loop below appends, so the names of level 13 have to go first.
    names.clear();
    for (const auto& entry : rig.MapObjects()->entries)
        names.push_back(entry.name.CStr());
    // The level's own objects come first, then the stored ones in file order. Of those, chair2
    // stays behind because its allLevels is 0; chair4, which has no such element, is carried over
    // like cabinet2 with its 1.
    EXPECT_EQ(names, (std::vector<std::string>{"safe", "chair4", "cabinet2"}));

    // The text breaks off inside chair2. The test writes no map for level 15, so even a chair2
    // read before the break would show in the entries.
    KGameGlobal::GetInstance()->SetUserString("maplevel14.xml", "<map><mapobjects><chair2>");
    rig.LoadLevel(15);
    EXPECT_TRUE(rig.MapObjects()->entries.empty()) << "a stored map that does not parse places nothing";
}

// Level 14 lies in venue 2, so the price files must be read from their venue2 block. One load
// fills the goals, the speed, the scores and both price lists.
TEST_F(LevelFilesTest, GoalsWalkingSpeedScoresAndPricesReachTheirParts) {
    const std::shared_ptr<KStage> stage = Load(
        14, {{"level14.xml", "<level><goal>300</goal><superexpert>900</superexpert>"
                             "<globalGame><walkingSpeed>2.5</walkingSpeed></globalGame>"
                             "<playerdata><walkingSpeed>4</walkingSpeed></playerdata></level>"},
             {"scores.xml", "<game><scores><checkout>30</checkout><sit_chair_1>10</sit_chair_1>"
                            "<sit_chair_3>40</sit_chair_3><customerColorMatch>15</customerColorMatch>"
                            "</scores></game>"},
             {"starprices.xml", "<p><venue1><a>1</a></venue1><venue2><a>4</a><b>5</b><c>6</c></venue2></p>"},
             {"itemupgradeprices.xml",
              "<p><venue2><i whenLvlsOnSale='3,0,5' saleDiscountPerc='25' unlockLevel='14'>100</i>"
              "<i>200</i><i whenLvlsOnSale='14'>300</i><i whenLvlsOnSale=''>400</i></venue2></p>"}});
    const std::shared_ptr<KGameData> data = stage->GetGameData();
    // The file has no element for the middle goal. It reads 0 and keeps its place, so 900 stays
    // third.
    EXPECT_EQ(data->GetGoals(), (std::vector<int>{300, 0, 900}));
    EXPECT_EQ(stage->GetHud()->GetGoal(), 300);
    // The file's number is divided by ten: 2.5 becomes 0.25, where the playerdata value of 4 would
    // have given 0.4.
    EXPECT_FLOAT_EQ(rig.Player()->GetWalkingSpeed(), 0.25f) << "the level global, over playerdata's";

    struct Points {
        eScoreKind kind;
        int slot, points;
    };
    // A kind or slot without points in the file answers 0, and so do slots outside the rows, such
    // as seating 4 and checkout -1. Callers need not check the slot beforehand.
    for (const Points& row :
         {Points{kScoreSeating, 3, 40}, Points{kScoreSeating, 2, 0}, Points{kScoreSeating, 4, 0},
          Points{kScoreUnfilled, 0, 0}, Points{kScoreCheckout, -1, 0}, Points{kScoreCheckout, 1, 30}})
        EXPECT_EQ(data->GetScorePoints(row.kind, row.slot), row.points) << row.kind << "," << row.slot;
    EXPECT_STREQ(data->GetScoreRecord(kScoreColorMatch)->text.CStr(), "color");
    EXPECT_FALSE(data->GetScoreRecord(kScoreColorMatch)->chained);
    EXPECT_TRUE(data->GetScoreRecord(kScoreSeating)->chained);

    const std::shared_ptr<KEconomyHandler> economy = data->GetEconomyHandler();
    // The prices are numbered from 1 in the order of the elements, whose names do not count. Venue
    // 1's price of 1 must not appear.
    EXPECT_EQ(economy->StarPrices(), (std::map<int, int>{{1, 4}, {2, 5}, {3, 6}})) << "venue 2's";
    struct Item {
        int number, price, discount;
        std::set<int> sale;
    };
    // Items too are numbered by their order in the file, as all four elements are called "i". The
    // 0 in '3,0,5' is dropped, which leaves levels 3 and 5.
    for (const Item& row :
         {Item{1, 100, 25, {3, 5}}, Item{2, 200, 0, {}}, Item{3, 300, 0, {14}}, Item{4, 400, 0, {}}}) {
        SCOPED_TRACE(row.number);
        const std::shared_ptr<KItemUpgrade> item = economy->GetItemUpgrade(row.number);
        // Ends the test on a missing item, before the pointer is used.
        ASSERT_TRUE(item);
        EXPECT_EQ(item->GetPrice(), row.price);
        EXPECT_EQ(item->GetSaleDiscount(), row.discount) << "an amount, as the shop subtracts it";
        EXPECT_EQ(item->GetSaleLevels(), row.sale) << "an item without a sale list has none of its own";
    }
    // Both answers depend on the level loaded, 14: item 1 has it as its unlock level, and item 3
    // has it in its sale list.
    EXPECT_TRUE(economy->GetItemUpgrade(1)->IsNew());
    EXPECT_TRUE(economy->GetItemUpgrade(3)->IsOnSale());
    EXPECT_FALSE(economy->GetItemUpgrade(5)) << "no fifth item";
    // Called directly for lists the price file above does not hold. Pieces of 0 or below are left
    // out wherever they stand, so "0,7,-2,0" leaves only 7, and a single number without a comma is
    // a whole list.
    EXPECT_EQ(KLoadGameData::ParseSaleLevels("4"), (std::set<int>{4}));
    EXPECT_EQ(KLoadGameData::ParseSaleLevels("0,7,-2,0"), (std::set<int>{7}));
    EXPECT_EQ(KLoadGameData::ParseSaleLevels("-4"), (std::set<int>{})) << "the last piece is a level too";
    EXPECT_EQ(KLoadGameData::ParseSaleLevels("3,0,5"), (std::set<int>{3, 5}));
}

// The numbers behind the game's codes, as what is stored outside the program holds them: a code
// renumbered in its header would read every such file wrongly. The numbers are written out here.
TEST_F(LevelFilesTest, TheGamesCodesKeepTheNumbersTheirFilesHold) {
    // The code is held as an int, so that values of different enums fit into one table.
    struct Code {
        const char* what;
        int code, number;
    };
    // The left value comes from the headers and the right one is written by hand, so renumbering
    // an enum fails here. Only listed codes are checked, so a new one needs a row. kScoreKinds is
    // one past the last kind, as the kinds count from 0, while kUpgradeItems equals the last item,
    // as the items count from 1.
    const Code codes[] = {
        // The kinds the score file's rows fill (below, through the reader) and the score book keeps.
        {"kScoreRequest", kScoreRequest, 0},
        {"kScoreUnfilled", kScoreUnfilled, 1},
        {"kScoreCheckout", kScoreCheckout, 2},
        {"kScoreCheckoutLast", kScoreCheckoutLast, 3},
        {"kScoreCheckoutFullPatience", kScoreCheckoutFullPatience, 4},
        {"kScoreTrash", kScoreTrash, 5},
        {"kScoreLostCustomer", kScoreLostCustomer, 6},
        {"kScoreColorMatch", kScoreColorMatch, 7},
        {"kScoreBagOfJewels", kScoreBagOfJewels, 8},
        {"kScoreSeating", kScoreSeating, 9},
        {"kScoreStartOrder", kScoreStartOrder, 10},
        {"kScoreCabinetUpgrade", kScoreCabinetUpgrade, 11},
        {"kScoreCabinetRefill", kScoreCabinetRefill, 12},
        {"kScoreKinds", kScoreKinds, 13},
        // The upgrade items by the number the remembered upgrades ("8,1-3,2"), the item-price file's
        // order and the names "item<number>" give them.
        {"kUpgradeTea", kUpgradeTea, 1},
        {"kUpgradeChocolates", kUpgradeChocolates, 2},
        {"kUpgradeSlippers", kUpgradeSlippers, 3},
        {"kUpgradeWatch", kUpgradeWatch, 4},
        {"kUpgradeCushion", kUpgradeCushion, 5},
        {"kUpgradeArmchair", kUpgradeArmchair, 6},
        {"kUpgradeThrone", kUpgradeThrone, 7},
        {"kUpgradeBronzeStand", kUpgradeBronzeStand, 8},
        {"kUpgradeBouquet", kUpgradeBouquet, 9},
        {"kUpgradeSandal", kUpgradeSandal, 10},
        {"kUpgradeSilverStand", kUpgradeSilverStand, 11},
        {"kUpgradeGoldStand", kUpgradeGoldStand, 12},
        {"kUpgradeOneJewel", kUpgradeOneJewel, 13},
        {"kUpgradeTwoJewels", kUpgradeTwoJewels, 14},
        {"kUpgradeCasket", kUpgradeCasket, 15},
        {"kUpgradeItems", kUpgradeItems, 15},
        // The request kinds (a carried item's type is the kind it serves; the safe's and the bags'
        // map-object types are the kinds of their items), and the subtypes that stand for none.
        {"kRequestNothing", kRequestNothing, -1},
        {"kRequestJewel", kRequestJewel, 1},
        {"kRequestSeat", kRequestSeat, 3},
        {"kRequestDelivery", kRequestDelivery, 4},
        {"kRequestBag", kRequestBag, 5},
        {"kRequestStartOrder", kRequestStartOrder, 11},
        {"kRequestCheckout", kRequestCheckout, 12},
        {"kRequestKeys", kRequestKeys, 13},
        {"KMapObject::kTypeSafe", KMapObject::kTypeSafe, 4},
        {"KMapObject::kTypeBag", KMapObject::kTypeBag, 5},
        {"kAnySubtype", kAnySubtype, -1},
        {"kCheckoutSubtype", kCheckoutSubtype, -2},
        // The jewels by the number the map files give each showcase and the level files' groups ask
        // for ("spawnCabinet", a jewel request's subtype), and the grades by their stands.
        {"kJewelNecklace", kJewelNecklace, 1},
        {"kJewelBracelet", kJewelBracelet, 2},
        {"kJewelEarrings", kJewelEarrings, 3},
        {"kJewelBangle", kJewelBangle, 4},
        {"kGradeWhite", kGradeWhite, 1},
        {"kGradeRed", kGradeRed, 2},
        {"kGradeBlack", kGradeBlack, 3},
        // The medals by the number of their progress keys, the venues by their folders' and keys'
        // numbers, the lessons by their files' ("tutorial<number>.xml").
        {"kMedalFineJewels", kMedalFineJewels, 1},
        {"kMedalBagChain", kMedalBagChain, 2},
        {"kMedalTownSoldOut", kMedalTownSoldOut, 3},
        {"kMedalRefills", kMedalRefills, 4},
        {"kMedalCheckouts", kMedalCheckouts, 5},
        {"kVelvetParlour", kVelvetParlour, 1},
        {"kFountainCourt", kFountainCourt, 2},
        {"kHallOfColumns", kHallOfColumns, 3},
        {"kSapphireSalon", kSapphireSalon, 4},
        {"kPalaceHall", kPalaceHall, 5},
        {"kLessonServing", kLessonServing, 1},
        {"kLessonSafe", kLessonSafe, 2},
        {"kLessonShop", kLessonShop, 3},
        {"kLessonTown", kLessonTown, 4},
        {"kLessonSwap", kLessonSwap, 5},
        {"kLessonThief", kLessonThief, 7},
    };
    // EXPECT lets the loop go on, so one run names every code that has moved.
    for (const Code& row : codes)
        EXPECT_EQ(row.code, row.number) << row.what;

    // The score file's rows, each with points of its own, land on the kind and slot of that number.
    struct Row {
        // The kind is given as a bare number and cast only when the points are asked for, so the
        // rows do not lean on the enum's names.
        const char* name;
        int kind, slot;
    };
    // A name without a digit can mean slot 1 of a row of slots, as upgrade_cabinet does before
    // upgrade_cabinet2, or slot 0 for kinds such as trash. Kind 1 has no row in this table.
    const Row rows[] = {
        {"request", 0, 1},
        {"checkout", 2, 1},
        {"checkoutlast", 3, 1},
        {"checkoutheart", 4, 1},
        {"trash", 5, 0},
        {"loseCustomer", 6, 0},
        {"customerColorMatch", 7, 0},
        {"bagjewels", 8, 0},
        {"sit_chair_1", 9, 1},
        {"sit_chair_2", 9, 2},
        {"sit_chair_3", 9, 3},
        {"start_request", 10, 1},
        {"upgrade_cabinet", 11, 1},
        {"upgrade_cabinet2", 11, 2},
        {"upgrade_cabinet3", 11, 3},
        {"refill_cabinet", 12, 1},
        {"refill_cabinet2", 12, 2},
        {"refill_cabinet3", 12, 3},
    };
    // The points run from 101 for request to 118 for refill_cabinet3. As no two are alike and none
    // is 0, a row that lands on the wrong slot or is not read at all cannot pass unnoticed.
    std::string scores = "<game><scores>";
    for (size_t i = 0; i < std::size(rows); ++i)
        scores += "<" + std::string(rows[i].name) + ">" + std::to_string(101 + i) + "</" + rows[i].name + ">";
    const std::shared_ptr<KStage> stage = Load(4, {{"scores.xml", scores + "</scores></game>"}});
    const std::shared_ptr<KGameData> data = stage->GetGameData();
    // Read back only after the whole file is in, so a later row that overwrote an earlier one's
    // slot would be seen.
    for (size_t i = 0; i < std::size(rows); ++i)
        EXPECT_EQ(data->GetScorePoints(static_cast<eScoreKind>(rows[i].kind), rows[i].slot),
                  101 + static_cast<int>(i))
            << rows[i].name;
}

} // namespace
