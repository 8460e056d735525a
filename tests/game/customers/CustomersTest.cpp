// The customers in a small level over fixture pictures: the handler's schedule per waiting place and
// the day's progress, groups the level refuses, the chairs a dragged group previews, seating with
// its rewards, a refused drop, the batches of requests, the checkout and payment, the walk-out when
// patience runs out, and the looks' moods drawn from the recorder's generator.
#include "core/base/TMersenneTwister.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/customers/KHearts.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KChair.h"
#include "game/floor/KMap.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTable.h"
#include "game/floor/RequestKind.h"
#include "game/framework/KGameInput.h"
#include "game/framework/KGameLogic.h"
#include "game/framework/KGameState.h"
#include "game/level/KLevelParts.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/UpgradeItem.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

const char* const kLabels[] = {"01-Idle",   "03-Request Up", "05-Happy",       "06-Angry1",
                               "08-Angry3", "09-Leave",      "10-Request Down"};

// A look set of one frame per mood (80 x 128 standing, 80 x 104 seated).
std::string LookXml(const char* image, int height) {
    std::string xml = std::string("<sequence><img name='") + image + "'/><framelist>";
    for (int i = 0; i < 7; ++i)
        xml += "<frame x='" + std::to_string(80 * i) + "' y='0' w='80' h='" + std::to_string(height) + "'/>";
    xml += "</framelist>";
    for (int i = 0; i < 7; ++i)
        xml += std::string("<timeline name='") + kLabels[i] + "' frametime='100'><keyframe frame='" +
               std::to_string(i) + "'/></timeline>";
    return xml + "</sequence>";
}

// A step tutorial that teaches until the test ends it, counting its calls to try again.
class TTeaching : public KLevelStepTutorial {
public:
    bool IsActive() const override { return active; }
    void ShowTryAgain() override { ++triesAgain; }
    bool active = true;
    int triesAgain = 0;
};

// Level 1's files: a type per look, two cabinets and a table for two and one for three. The groups
// come from each test.
struct CustomersFixture : ::testing::Test {
    CustomersFixture() : rig("customers") {
        KLevelParts::Get().customers = [this](std::weak_ptr<KStage> stage) {
            auto handler = std::make_shared<KCustomerHandler>(std::move(stage));
            made = handler;
            return handler;
        };
        for (const char* name : {"h1", "h2", "h3"}) {
            rig.WriteImage(std::string("animations/filmstrip/hearts/") + name + ".png", 14, 12, 0xFFE02040u);
            rig.List(std::string("animations/filmstrip/hearts/") + name, "image");
        }
        for (const char* look : {"0", "1"}) {
            const std::string folder = std::string("animations/filmstrip/customers/") + look + "/";
            rig.WriteImage(folder + "customer.png", 560, 128, 0xFF803060u);
            rig.WriteImage(folder + "customercounter.png", 560, 104, 0xFF803060u);
            rig.WriteFile(folder + "customer.xml", LookXml("customer.png", 128));
            rig.WriteFile(folder + "customercounter.xml", LookXml("customercounter.png", 104));
            rig.List(folder + "customer.xml", "animation");
            rig.List(folder + "customercounter.xml", "animation");
        }
        for (const int level : {1, 5})
            rig.WriteFile("levels/maplevel" + std::to_string(level) + ".xml",
                          "<map><mapobjects>"
                          "<cabinet1><loc>2<x>180</x><y>268</y></loc></cabinet1>"
                          "<cabinet2><loc>2<x>860</x><y>268</y></loc></cabinet2>"
                          "<chair2><loc><x>310</x><y>470</y></loc></chair2>"
                          "<chair3><loc><x>630</x><y>470</y></loc></chair3>"
                          "</mapobjects></map>");
    }

    // Level 1 (or another) with these groups; patience in seconds per half heart.
    std::shared_ptr<KStage> Load(const std::string& groups, const std::string& globals = "",
                                 int patience = 30, int level = 1) {
        const std::string type = "<patience>" + std::to_string(patience) + "</patience>";
        rig.WriteLevelFile(
            level,
            "<globalGame><timeRequestStart>2</timeRequestStart><timeFastService>1000</timeFastService>" +
                globals + "</globalGame><playerdata/><customersData><customer id='a'>" + type +
                "</customer><customer id='b'>" + type + "</customer></customersData><customers>" + groups +
                "</customers>");
        rig.Load();
        stage = rig.LoadLevel(level);
        handler = made.lock();
        return stage;
    }

    std::shared_ptr<KTable> Table(int chairs) const {
        for (const auto& object : stage->GetMap()->GetMapObjects(KMapObject::kTypeTable, chairs))
            return std::dynamic_pointer_cast<KTable>(object);
        return nullptr;
    }
    TVec2 Cabinet(int number) const {
        return stage->GetMap()->GetMapObjects(KMapObject::kTypeCabinet, number).front()->GetPosition();
    }
    bool OnFloor(const std::shared_ptr<KCustomer>& customer) const {
        return customer->GetParent() == stage->GetMap();
    }

    // Picks the group up by `grabbed`, previews it on the chair and drops it where no chair is.
    void SeatGroup(const std::shared_ptr<KCustomer>& grabbed, const std::shared_ptr<KChair>& chair) {
        grabbed->OnClick();
        ASSERT_EQ(grabbed->GetCustomerState(), KCustomer::kPickedUp);
        grabbed->PreviewSeats(chair);
        EXPECT_TRUE(grabbed->OnMouseUp(-100, -100));
        rig.Step();
    }

    static std::vector<int> Kinds(const std::vector<std::shared_ptr<KRequest>>& requests) {
        std::vector<int> kinds;
        for (const auto& request : requests)
            kinds.push_back(request->GetKind());
        return kinds;
    }

    TGameRig rig;
    std::weak_ptr<KCustomerHandler> made;
    std::shared_ptr<KCustomerHandler> handler;
    std::shared_ptr<KStage> stage;
};

// Place 1 gets a group at 5 s and another at 3 s, place 2 one at 1 s: the first of each place is
// timed from the start, the second of place 1 from when the first's first member sits down.
TEST_F(CustomersFixture, EachPlaceTimesItsFirstGroupFromTheStartAndTheNextFromTheSeating) {
    Load("<group><time>5</time><spawnCabinet>1</spawnCabinet><customer id='a'/><customer id='b'/></group>"
         "<group><time>3</time><spawnCabinet>1</spawnCabinet><customer id='a'/></group>"
         "<group><time>1</time><spawnCabinet>2</spawnCabinet><customer id='b'/></group>");
    ASSERT_TRUE(handler);
    const auto groups = handler->GetGroups();
    ASSERT_EQ(groups.size(), 3u);
    EXPECT_EQ(handler->GetTotalCount(), 4);
    EXPECT_FLOAT_EQ(handler->GetDayProgress(), 0.0f);

    rig.RunFor(1000);
    EXPECT_TRUE(OnFloor(groups[2][0]));
    EXPECT_FALSE(OnFloor(groups[0][0]));
    rig.RunFor(4000);
    const auto first = groups[0];
    ASSERT_TRUE(OnFloor(first[0]) && OnFloor(first[1]));
    EXPECT_FLOAT_EQ(handler->GetDayProgress(), 0.75f);
    // In a row to the right of the cabinet, 55 apart, the first member nearest.
    const TVec2 cabinet = Cabinet(1);
    EXPECT_EQ(first[0]->GetPosition(), cabinet + TVec2(0, 15));
    EXPECT_EQ(first[1]->GetPosition(), cabinet + TVec2(55, 15));
    EXPECT_EQ(first[1]->GetQueueIndex(), 1);
    EXPECT_EQ(handler->GetGroupAtCabinet(1).size(), 2u);
    EXPECT_TRUE(handler->GetGroupAtCabinet(3).empty());

    // Not 3 s after the start, nor 3 s after the first group came: it waits for a seat.
    rig.RunFor(6000);
    EXPECT_FALSE(OnFloor(groups[1][0]));
    SeatGroup(first[0], Table(2)->GetChairs()[0]);
    ASSERT_EQ(first[0]->GetCustomerState(), KCustomer::kSeated);
    rig.RunFor(2900);
    EXPECT_FALSE(OnFloor(groups[1][0]));
    rig.RunFor(200);
    EXPECT_TRUE(OnFloor(groups[1][0]));
    EXPECT_FLOAT_EQ(handler->GetDayProgress(), 1.0f);
    EXPECT_TRUE(handler->HasCustomersLeft());
}

// Groups at no waiting place and customers of unknown types are refused at load, each with a line;
// a day without customers is over (1, not 0 / 0), and nothing keeps the level going.
TEST_F(CustomersFixture, GroupsAtNoWaitingPlaceAreRefusedAndADayWithoutCustomersIsWhole) {
    Load("<group><time>1</time><customer id='a'/></group>"
         "<group><time>1</time><spawnCabinet>5</spawnCabinet><customer id='a'/></group>"
         "<group><time>1</time><spawnCabinet>1</spawnCabinet><customer id='nobody'/></group>");
    ASSERT_TRUE(handler);
    EXPECT_TRUE(handler->GetGroups().empty());
    EXPECT_EQ(rig.LogCount("at cabinet 0 refused"), 1u) << rig.Log();
    EXPECT_EQ(rig.LogCount("at cabinet 5 refused"), 1u) << rig.Log();
    EXPECT_EQ(rig.LogCount("type the level does not define"), 1u) << rig.Log();
    EXPECT_FLOAT_EQ(handler->GetDayProgress(), 1.0f);
    EXPECT_FALSE(handler->HasCustomersLeft());
}

// List positions tried on a table of n chairs when the grabbed member (group position g) is over
// the chair numbered c.
TEST(CustomerSeats, PreviewCandidatesWrapRoundTheTable) {
    const struct {
        int c, n, g, p;
        std::vector<int> positions;
    } cases[] = {
        {2, 4, 1, 1, {1, 2, 3, 0}}, // the grabbed one: its chair, then the next three
        {2, 4, 2, 3, {2, 3, 0}},    // a member after it: the chair after the grabbed one's
        {2, 4, 2, 1, {0, 3, 2}},    // a member before it: the chair before, then backwards
        {1, 4, 2, 1, {3, 2, 1}},    // the grabbed one on chair 1: the one before starts at the last
        {4, 4, 1, 2, {0, 1, 2}},    // past the last chair: the first
        {1, 3, 1, 3, {2, 0, 1}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(KCustomer::PreviewCandidates(c.c, c.n, c.g, c.p), c.positions)
            << "c " << c.c << " n " << c.n << " g " << c.g << " p " << c.p;
    for (const auto& [upgrade, hearts] : {std::pair{0, 1}, {1, 3}, {2, 4}, {3, 6}})
        EXPECT_EQ(KCustomer::ChairReward(upgrade), hearts) << upgrade;
}

// Seating hands the sit request over, frees the waiting place once, grants the seat's half heart,
// moves the meter to the floor and shows the start of the order after its time; a drop on a table
// with too few seats sends the group back and frees the chairs its preview took.
TEST_F(CustomersFixture, SeatingRewardsTheGroupAndARefusedDropFreesTheChairsAndWalksBack) {
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/><customer id='b'/>"
         "<customer id='a'/></group>");
    rig.Step(3);
    const auto group = handler->GetGroups()[0];
    ASSERT_EQ(group.size(), 3u);
    for (const auto& member : group) {
        ASSERT_TRUE(member->GetHearts());
        EXPECT_EQ(member->GetHearts()->GetValue(), KCustomer::kStartHearts);
        EXPECT_EQ(Kinds(member->GetWantedItems()), std::vector<int>{kRequestSeat});
    }
    // Only the first member shows the sit bubble, on itself.
    EXPECT_EQ(group[0]->GetWantedItems()[0]->GetParent(), group[0]);
    EXPECT_FALSE(group[1]->GetWantedItems()[0]->GetParent());

    // Three over the table for two: the preview seats two, and the drop is refused.
    const std::shared_ptr<KTable> small = Table(2);
    group[1]->OnClick();
    group[1]->PreviewSeats(small->GetChairs()[0]);
    EXPECT_EQ(small->GetChairs()[0]->GetCustomer(), group[1]);
    EXPECT_EQ(small->GetChairs()[1]->GetCustomer(), group[0]) << "the one before wraps to the last chair";
    EXPECT_FALSE(group[2]->GetChair()) << "no chair left for the third";
    EXPECT_TRUE(group[1]->OnMouseUp(-100, -100));
    for (const auto& chair : small->GetChairs())
        EXPECT_FALSE(chair->IsOccupied()) << "a refused drop frees the chairs";
    for (const auto& member : group)
        EXPECT_EQ(member->GetCustomerState(), KCustomer::kWalkingBack);
    rig.RunFor(520);
    for (const auto& member : group) {
        EXPECT_EQ(member->GetCustomerState(), KCustomer::kWaiting);
        EXPECT_EQ(member->GetPosition(), Cabinet(1) + TVec2(55.0f * member->GetQueueIndex(), 15));
    }

    // Grabbing the second member over chair 1 of three: the first takes the last chair.
    const std::shared_ptr<KTable> large = Table(3);
    SeatGroup(group[1], large->GetChairs()[0]);
    EXPECT_EQ(large->GetChairs()[2]->GetCustomer(), group[0]);
    EXPECT_EQ(large->GetChairs()[1]->GetCustomer(), group[2]);
    EXPECT_EQ(large->GetFreeSeats(), 0);
    for (const auto& member : group) {
        EXPECT_EQ(member->GetCustomerState(), KCustomer::kSeated);
        EXPECT_EQ(member->GetHearts()->GetValue(), KCustomer::kStartHearts + 1);
        EXPECT_EQ(member->GetHearts()->GetParent(), stage->GetMap());
        EXPECT_TRUE(member->GetWantedItems().empty());
    }
    rig.RunFor(2100);
    EXPECT_EQ(Kinds(group[0]->GetWantedItems()), std::vector<int>{kRequestStartOrder});
}

// A press on the group and its release over a free chair, with no move between them (a played-back
// record keeps no moves), seat the group as the preview of a move there would.
TEST_F(CustomersFixture, AReleaseOverAFreeChairSeatsTheGroupWithoutAMoveBefore) {
    rig.WriteImage("elements/venues/venue1/chairs/chair.png", 40, 60, 0xFF604020u);
    rig.List("elements/venues/venue1/chairs/chair", "image");
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/><customer id='b'/></group>");
    rig.Step(3);
    const auto group = handler->GetGroups()[0];
    ASSERT_EQ(group.size(), 2u);
    const std::shared_ptr<KTable> small = Table(2);
    rig.Draw();
    const TRect seat = small->GetChairs()[1]->GetSeatRect();
    const int x = (seat.left + seat.right) / 2, y = (seat.top + seat.bottom) / 2;
    ASSERT_EQ(group[0]->FindChairAt(x, y), small->GetChairs()[1]);
    group[0]->OnClick();
    EXPECT_TRUE(group[0]->OnMouseUp(x, y));
    for (const auto& member : group)
        EXPECT_EQ(member->GetCustomerState(), KCustomer::kSeated);
    EXPECT_EQ(small->GetFreeSeats(), 0);
}

// Requests come in batches: a jewel with an empty time joins the batch before it, one with a time
// starts its own, timed from the hand-over that emptied the wanted list. A quick hand-over adds two half
// hearts; the checkout, served, makes the customer pay 2000 ms later, leave its bag on the chair and go.
TEST_F(CustomersFixture, RequestsComeInBatchesAndTheCheckoutIsPaidTwoSecondsLater) {
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'><request><jewel "
         "time='4'/><jewel "
         "time=''/><jewel time='3'/></request></customer></group>");
    rig.Step(3);
    const std::shared_ptr<KCustomer> customer = handler->GetGroups()[0][0];
    SeatGroup(customer, Table(2)->GetChairs()[0]);
    const int seated = customer->GetHearts()->GetValue();
    rig.RunFor(2100);
    ASSERT_EQ(Kinds(customer->GetWantedItems()), std::vector<int>{kRequestStartOrder});
    EXPECT_EQ(customer->GetWantedItems()[0]->GetParent(), stage->GetMap()) << "above the seated customer";
    customer->GiveItem(customer->GetWantedItems()[0], true);
    EXPECT_EQ(customer->GetHearts()->GetValue(), seated + 2) << "served within the fast-service time";
    // The second jewel's time is empty (-1): it comes with the first, 4 s after the hand-over.
    rig.RunFor(3900);
    EXPECT_TRUE(customer->GetWantedItems().empty());
    rig.RunFor(200);
    ASSERT_EQ(Kinds(customer->GetWantedItems()), (std::vector<int>{kRequestJewel, kRequestJewel}));
    rig.RunFor(2000);
    const int before = customer->GetHearts()->GetValue();
    customer->GiveItem(customer->GetWantedItems()[0], true);
    EXPECT_EQ(customer->GetHearts()->GetValue(), before) << "too late for the fast service";
    customer->GiveItem(customer->GetWantedItems()[0], true);
    EXPECT_TRUE(customer->GetWantedItems().empty());
    rig.RunFor(2900);
    EXPECT_TRUE(customer->GetWantedItems().empty());
    rig.RunFor(200);
    ASSERT_EQ(Kinds(customer->GetWantedItems()), std::vector<int>{kRequestJewel});
    customer->GiveItem(customer->GetWantedItems()[0], true);
    // Level 1's checkout comes 2000 ms after the last batch.
    rig.RunFor(2100);
    ASSERT_EQ(Kinds(customer->GetWantedItems()), std::vector<int>{kRequestCheckout});
    customer->GiveItem(customer->GetWantedItems()[0], true);
    EXPECT_EQ(customer->GetCustomerState(), KCustomer::kSeated);
    rig.RunFor(1900);
    EXPECT_TRUE(handler->HasCustomersLeft());
    rig.RunFor(200);
    EXPECT_EQ(customer->GetCustomerState(), KCustomer::kLeaving);
    EXPECT_FALSE(handler->HasCustomersLeft());
    EXPECT_TRUE(Table(2)->HasBagOnChair());
    rig.Step(2);
    EXPECT_FALSE(customer->GetParent());
}

// Patience runs out: the meter empties, the customer plays its leave label, and 600 ms later it
// walks out, giving its seat back; a waiting group walking out frees its place for the next.
TEST_F(CustomersFixture, EmptyPatienceWalksTheCustomerOutAndGivesTheSeatBack) {
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/></group>"
         "<group><time>0</time><spawnCabinet>2</spawnCabinet><customer id='b'/></group>"
         "<group><time>1</time><spawnCabinet>2</spawnCabinet><customer id='a'/></group>",
         "", 1);
    rig.Step(3);
    const auto groups = handler->GetGroups();
    const std::shared_ptr<KTable> table = Table(2);
    SeatGroup(groups[0][0], table->GetChairs()[0]);
    EXPECT_EQ(table->GetFreeSeats(), 1);
    // 7 half hearts at a second each, the last then 600 ms to go.
    rig.RunFor(7200);
    EXPECT_EQ(groups[0][0]->GetCustomerState(), KCustomer::kSeated);
    EXPECT_EQ(groups[1][0]->GetCustomerState(), KCustomer::kLeaving) << "6 half hearts waiting";
    rig.RunFor(700);
    EXPECT_EQ(groups[0][0]->GetCustomerState(), KCustomer::kLeaving);
    EXPECT_EQ(table->GetFreeSeats(), 2);
    EXPECT_FALSE(groups[0][0]->GetHearts());
    // The place the walked-out group left took the next one 1 s later.
    EXPECT_TRUE(OnFloor(groups[2][0]));
    EXPECT_EQ(handler->GetCustomers().size(), 1u);
}

// The looks refresh their mood when their clock is an exact multiple of the period, each new
// period drawn from the recorder's generator; the meter's value picks the label.
TEST_F(CustomersFixture, MoodsRefreshOnExactMultiplesOfPeriodsDrawnFromTheRecorder) {
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='b'/></group>");
    KGameInput::GetInstance()->GetGenerator().Seed(77u);
    TMersenneTwister twin;
    twin.Seed(77u);
    // The looks draw a period as they are made (6 to 10 s) and again at their first update, at
    // clock 0 (3 to 10 s).
    rig.Step(2);
    const std::shared_ptr<KCustomer> customer = handler->GetGroups()[0][0];
    const std::shared_ptr<KCustomerPs> looks = customer->GetLooks();
    ASSERT_TRUE(looks && customer->GetHearts());
    EXPECT_EQ(looks->GetName(), "customer1");
    EXPECT_EQ(looks->GetMoodLabel(), "01-Idle");
    twin.RandomReal53();
    int period = (static_cast<int>(8 * twin.RandomReal53()) + 3) * 1000;
    EXPECT_EQ(looks->GetMoodPeriod(), period);

    // Two refreshes, each at the first clock value that is a multiple of the period then drawn
    // (steps of 16 ms: 3000 is never reached, 6000 is).
    for (const int value : {3, 1}) {
        customer->GetHearts()->SetValue(value);
        const std::string before = looks->GetMoodLabel().CStr();
        while (looks->GetClock() % period != 0)
            rig.Step();
        EXPECT_EQ(looks->GetMoodLabel().CStr(), before)
            << "not before the clock reaches " << looks->GetClock();
        rig.Step();
        EXPECT_EQ(looks->GetMoodLabel().CStr(), std::string(KCustomerPs::MoodLabel(value)))
            << "at clock " << looks->GetClock() - 16;
        period = (static_cast<int>(8 * twin.RandomReal53()) + 3) * 1000;
        EXPECT_EQ(looks->GetMoodPeriod(), period);
    }
    for (const auto& [value, label] : {std::pair{10, "01-Idle"},
                                       {5, "01-Idle"},
                                       {4, "06-Angry1"},
                                       {3, "06-Angry1"},
                                       {2, "08-Angry3"},
                                       {1, "08-Angry3"},
                                       {0, ""}})
        EXPECT_STREQ(KCustomerPs::MoodLabel(value), label) << value;
}

// The shop's patience upgrades: item 2 dropped on a waiting customer raises every waiting group by
// 6 half hearts (never above 10) and leaves seated customers as they are; item 1 on a seated one
// changes nothing and goes back to the shop. A thief's balloon makes each half heart go 5 ms sooner
// and hides the bubble until it goes.
TEST_F(CustomersFixture, PatienceUpgradesRaiseWaitingGroupsAndTheThiefHastensTheMeter) {
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/><customer id='b'/></group>"
         "<group><time>0</time><spawnCabinet>2</spawnCabinet><customer id='a'/></group>"
         "<group><time>0</time><spawnCabinet>2</spawnCabinet><customer id='a'/></group>");
    rig.Step(3);
    const auto groups = handler->GetGroups();
    SeatGroup(groups[1][0], Table(2)->GetChairs()[0]);
    ASSERT_EQ(groups[1][0]->GetHearts()->GetValue(), 7);
    // The third group comes to the place the seated one left.
    rig.Step(3);
    ASSERT_TRUE(groups[2][0]->GetHearts());
    int drops = 0;
    KShopDrag::BindShop([] {}, [&] { ++drops; });

    KShopDrag::SetDraggedItem(kUpgradeTea);
    groups[1][0]->OnClick();
    EXPECT_EQ(drops, 1) << "a seated customer hands the item back to the shop";
    EXPECT_EQ(groups[1][0]->GetHearts()->GetValue(), 7);

    groups[0][0]->GetHearts()->SetValue(9);
    groups[2][0]->GetHearts()->SetValue(3);
    KShopDrag::SetDraggedItem(kUpgradeChocolates);
    groups[0][1]->OnClick();
    EXPECT_EQ(KShopDrag::GetDraggedItem(), KShopDrag::kNothing);
    EXPECT_EQ(drops, 1);
    EXPECT_EQ(groups[0][0]->GetHearts()->GetValue(), 10);
    EXPECT_EQ(groups[0][1]->GetHearts()->GetValue(), 10);
    EXPECT_EQ(groups[2][0]->GetHearts()->GetValue(), 9) << "every waiting group, not only the one dropped on";
    EXPECT_EQ(groups[1][0]->GetHearts()->GetValue(), 7) << "seated: not a waiting group";
    EXPECT_EQ(groups[0][0]->GetCustomerState(), KCustomer::kWaiting) << "the click picked nobody up";
    KShopDrag::Reset();

    const std::shared_ptr<KCustomer> waiting = groups[0][0];
    waiting->ShowDisasterBubble();
    EXPECT_EQ(waiting->GetHearts()->m_period, waiting->GetPatience() - 5);
    EXPECT_FALSE(waiting->GetWantedItems()[0]->IsVisible());
    waiting->HideDisasterBubble();
    EXPECT_EQ(waiting->GetHearts()->m_period, waiting->GetPatience());
    EXPECT_TRUE(waiting->GetWantedItems()[0]->IsVisible());
}

// The step tutorial holds every meter that comes in while it teaches; when it ends, the level's
// customers' handler lets them all count down again.
TEST_F(CustomersFixture, MetersHeldByTheStepTutorialCountDownWhenItEnds) {
    std::weak_ptr<TTeaching> teaching;
    KLevelParts::Get().stepTutorial = [&teaching](int, std::weak_ptr<KStage>) {
        auto made = std::make_shared<TTeaching>();
        teaching = made;
        return made;
    };
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/><customer id='b'/></group>",
         "", 1);
    rig.Step(3);
    const auto group = handler->GetGroups()[0];
    rig.RunFor(5000);
    for (const auto& member : group) {
        ASSERT_TRUE(member->GetHearts());
        EXPECT_TRUE(member->GetHearts()->m_frozen);
        EXPECT_EQ(member->GetHearts()->GetValue(), KCustomer::kStartHearts);
    }
    teaching.lock()->active = false;
    stage->GetCustomerHandler()->UnfreezePatience();
    rig.RunFor(1100);
    for (const auto& member : group)
        EXPECT_EQ(member->GetHearts()->GetValue(), KCustomer::kStartHearts - 1);
}

// Level 5's lesson seats a pair only with the grabbed customer on a cushioned chair: a drop with her
// on a plain one sends them back and has the lesson say to try again; a drop with her on the
// cushioned one seats them without that word.
TEST_F(CustomersFixture, TheChairLessonSaysTryAgainWhenADropOnAPlainChairIsRefused) {
    std::weak_ptr<TTeaching> teaching;
    KLevelParts::Get().stepTutorial = [&teaching](int, std::weak_ptr<KStage>) {
        auto made = std::make_shared<TTeaching>();
        teaching = made;
        return made;
    };
    // The last chair of the table for three is cushioned.
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/><customer id='b'/></group>",
         "<chupg_630_470_5>1</chupg_630_470_5>", 30, 5);
    ASSERT_TRUE(teaching.lock());
    rig.Step(3);
    const std::shared_ptr<KCustomer> customer = handler->GetGroups()[0][0];
    const std::vector<std::shared_ptr<KChair>> chairs = Table(3)->GetChairs();
    ASSERT_EQ(chairs[0]->GetUpgradeLevel(), 0);
    ASSERT_EQ(chairs[2]->GetUpgradeLevel(), 1);

    SeatGroup(customer, chairs[0]);
    EXPECT_EQ(customer->GetCustomerState(), KCustomer::kWalkingBack);
    EXPECT_EQ(teaching.lock()->triesAgain, 1);
    rig.RunFor(520);
    ASSERT_EQ(customer->GetCustomerState(), KCustomer::kWaiting);

    SeatGroup(customer, chairs[2]);
    EXPECT_EQ(customer->GetCustomerState(), KCustomer::kSeated);
    EXPECT_EQ(teaching.lock()->triesAgain, 1);
}

// The thief's balloons: a group dragged to a table while it shows them gets its meter's pace and
// its pose back; the group that comes to the cabinet after it never had them, so the thief's
// leaving takes nothing of its meter's countdown.
TEST_F(CustomersFixture, OnlyAGroupUnderTheThiefsBalloonsLosesThemAndASeatedOneHasNone) {
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/><customer id='b'/></group>"
         "<group><time>1</time><spawnCabinet>1</spawnCabinet><customer id='a'/></group>");
    rig.Step(3);
    const auto groups = handler->GetGroups();
    const auto cabinet = std::dynamic_pointer_cast<KCabinet>(
        stage->GetMap()->GetMapObjects(KMapObject::kTypeCabinet, 1).front());
    ASSERT_TRUE(cabinet);
    cabinet->ShowThiefBubbles();
    for (const auto& member : groups[0]) {
        ASSERT_TRUE(member->IsDisasterShown());
        EXPECT_EQ(member->GetHearts()->m_period, member->GetPatience() - 5);
    }
    SeatGroup(groups[0][0], Table(2)->GetChairs()[0]);
    for (const auto& member : groups[0]) {
        ASSERT_EQ(member->GetCustomerState(), KCustomer::kSeated);
        EXPECT_FALSE(member->IsDisasterShown());
        EXPECT_EQ(member->GetHearts()->m_period, member->GetPatience());
    }
    rig.RunFor(1100);
    const std::shared_ptr<KCustomer> next = groups[1][0];
    ASSERT_TRUE(next->GetHearts());
    ASSERT_EQ(cabinet->GetStage()->GetGroupAtCabinet(1).front(), next);
    const int countdown = next->GetHearts()->m_countdown;
    ASSERT_LT(countdown, next->GetPatience());
    cabinet->HideThiefBubbles();
    EXPECT_EQ(next->GetHearts()->m_countdown, countdown) << "no balloon, no patience back";
    EXPECT_FALSE(next->IsDisasterShown());
}

// Clicked twice while its checkout shows, with a free hand, the customer hands its bag over with
// the checkout: the player gets it back from the request, and nothing is left on the chair.
TEST_F(CustomersFixture, TwoClicksOnTheCheckoutHandTheBagOverWithIt) {
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/></group>");
    rig.Step(3);
    const std::shared_ptr<KCustomer> customer = handler->GetGroups()[0][0];
    SeatGroup(customer, Table(2)->GetChairs()[0]);
    rig.RunFor(2100);
    customer->GiveItem(customer->GetWantedItems()[0], true);
    rig.RunFor(2100);
    ASSERT_EQ(Kinds(customer->GetWantedItems()), std::vector<int>{kRequestCheckout});
    const std::shared_ptr<KRequest> checkout = customer->GetWantedItems()[0];
    customer->OnClick();
    customer->OnClick();
    customer->GiveItem(checkout, true);
    ASSERT_EQ(checkout->GetReturnedItems().size(), 1u);
    EXPECT_EQ(checkout->GetReturnedItems()[0]->GetType(), kRequestBag);
    EXPECT_TRUE(customer->IsBagTaken());
    rig.RunFor(2100);
    EXPECT_EQ(customer->GetCustomerState(), KCustomer::kLeaving);
    EXPECT_FALSE(Table(2)->HasBagOnChair());
    EXPECT_EQ(Table(2)->GetFreeSeats(), 2);
}

// A click after the checkout was served, the first click having marked the bag, puts the bag
// straight into the player character's hand, not on the chair; she then brings it to the assistant.
TEST_F(CustomersFixture, AClickAfterTheServedCheckoutPutsTheBagInHerHandForTheAssistant) {
    std::weak_ptr<KPlayerHandler> made;
    KLevelParts::Get().player = [&made](std::weak_ptr<KStage> stage) {
        auto player = std::make_shared<KPlayerHandler>(std::move(stage));
        made = player;
        return player;
    };
    rig.WriteFile("levels/maplevel1.xml", "<map><mapobjects>"
                                          "<cabinet1><loc>2<x>180</x><y>268</y></loc></cabinet1>"
                                          "<chair2><loc><x>310</x><y>470</y></loc></chair2>"
                                          "<tobin><loc><x>170</x><y>296</y></loc></tobin>"
                                          "</mapobjects></map>");
    Load("<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/></group>",
         "<walkingSpeed>4</walkingSpeed><xtobin1>170</xtobin1><ytobin1>296</ytobin1>"
         "<v1_tobin_stand_x>40</v1_tobin_stand_x><v1_tobin_stand_y>172</v1_tobin_stand_y>");
    ASSERT_TRUE(made.lock());
    const std::shared_ptr<KPlayerMarla> player = made.lock()->GetPlayer();
    ASSERT_TRUE(player);
    rig.Step(3);
    const std::shared_ptr<KCustomer> customer = handler->GetGroups()[0][0];
    SeatGroup(customer, Table(2)->GetChairs()[0]);
    rig.RunFor(2100);
    customer->GiveItem(customer->GetWantedItems()[0], true);
    rig.RunFor(2100);
    ASSERT_EQ(Kinds(customer->GetWantedItems()), std::vector<int>{kRequestCheckout});
    customer->OnClick();
    customer->GiveItem(customer->GetWantedItems()[0], true);
    EXPECT_FALSE(customer->IsBagTaken()) << "one click: the bag waits for the second";
    customer->OnClick();
    EXPECT_EQ(player->CountCarried(kRequestBag), 1);
    EXPECT_TRUE(customer->IsBagTaken());
    rig.Step();
    EXPECT_FALSE(Table(2)->HasBagOnChair());
    rig.RunFor(2100);
    EXPECT_EQ(customer->GetCustomerState(), KCustomer::kLeaving);
    EXPECT_FALSE(Table(2)->HasBagOnChair()) << "paying leaves no second bag";

    const auto assistants = stage->GetMap()->GetMapObjects(KMapObject::kTypeAssistant, kAnySubtype);
    ASSERT_EQ(assistants.size(), 1u);
    assistants.front()->OnClick();
    for (int step = 0; step < 3000 && player->CountCarried(kRequestBag) > 0; ++step)
        rig.Step();
    EXPECT_EQ(player->CountCarried(kRequestBag), 0) << "handed to the assistant";
    EXPECT_EQ(Table(2)->GetFreeSeats(), 2);
}

// A level played twice from the same seed draws the same: the moods change at the same steps to the
// same labels and the customers walk out at the same steps.
TEST_F(CustomersFixture, TheSameSeedPlaysTheSameMoodsAndWalkOuts) {
    const std::string groups =
        "<group><time>0</time><spawnCabinet>1</spawnCabinet><customer id='a'/><customer "
        "id='b'/></group><group><time>1</time><spawnCabinet>2</spawnCabinet><customer "
        "id='b'/></group>";
    std::vector<std::string> runs;
    for (int run = 0; run < 2; ++run) {
        if (stage) rig.Root()->RemoveChild(stage);
        Load(groups, "", 2);
        KGameInput::GetInstance()->GetGenerator().Seed(5u);
        std::string trace;
        std::vector<std::string> labels(3);
        for (int step = 0; step < 1200; ++step) {
            rig.Step();
            const auto all = handler->GetGroups();
            const std::shared_ptr<KCustomer> members[] = {all[0].size() > 0 ? all[0][0] : nullptr,
                                                          all[0].size() > 1 ? all[0][1] : nullptr,
                                                          all[1].empty() ? nullptr : all[1][0]};
            for (size_t i = 0; i < 3; ++i) {
                const std::shared_ptr<KCustomerPs> looks = members[i] ? members[i]->GetLooks() : nullptr;
                const std::string label = looks ? looks->GetMoodLabel().CStr() : "gone";
                if (label != labels[i])
                    trace += std::to_string(step) + ":" + std::to_string(i) + "=" + label + " ";
                labels[i] = label;
            }
        }
        runs.push_back(trace);
    }
    EXPECT_NE(runs[0].find("08-Angry3"), std::string::npos) << runs[0];
    EXPECT_NE(runs[0].find("gone"), std::string::npos) << runs[0];
    EXPECT_EQ(runs[0], runs[1]);
}

} // namespace
