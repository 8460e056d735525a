// The score chain of the level screen: the same action on the same target again multiplies its
// points, another action restarts the chain, actions worth nothing change nothing; a checkout adds
// its charge, tip and bonus at once and shows them over four seconds; each scoring rises as a
// score pop-up.
#include "core/base/TRect.h"
#include "core/system/TPrefsDB.h"
#include "game/floor/ScoreKind.h"
#include "game/level/KGameData.h"
#include "game/level/KStage.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/MedalKind.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KPopUpScore.h"
#include "tests/support/game/TGameRig.h"
#include "tests/support/game/TLevelRecorders.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace TS50;
using namespace TS50::support;

namespace {

constexpr int kBreak = -1;

class ScoreChainTest : public ::testing::Test {
protected:
    void SetUp() override {
        rig.WriteFile(
            "levels/scores.xml",
            "<game><scores><request>20</request><checkout>100</checkout><checkoutlast>50</checkoutlast>"
            "<checkoutheart>10</checkoutheart><refill_cabinet>15</refill_cabinet>"
            "<loseCustomer>-50</loseCustomer><sit_chair_1>0</sit_chair_1><bagjewels>5</bagjewels></scores></"
            "game>");
        rig.WriteLevelFile(1, "<globalGame><walkingSpeed>2</walkingSpeed></globalGame><playerdata/>");
        rig.Load();
        stage = rig.LoadLevel(1);
        // Customers still to come: the level does not end (and take the pop-ups away).
        rig.Customers()->customersLeft = true;
        data = stage->GetGameData();
    }
    // The pop-ups shown so far that are still on screen.
    std::vector<std::shared_ptr<KPopUpScore>> PopUps() const {
        std::vector<std::shared_ptr<KPopUpScore>> shown;
        for (const auto& entity : stage->GetTransientEntities())
            if (const auto popUp = std::dynamic_pointer_cast<KPopUpScore>(entity.lock()))
                if (popUp->GetParent()) shown.push_back(popUp);
        return shown;
    }

    TGameRig rig{"scorechain"};
    std::shared_ptr<KStage> stage;
    std::shared_ptr<KGameData> data;
};

TEST_F(ScoreChainTest, RepeatsMultiplyOtherActionsRestartAndWorthlessOnesChangeNothing) {
    struct sScoring {
        int kind; // kBreak: a cabinet breaks the chain
        int index;
        int multiplier;
        int points;
    };
    const struct {
        const char* what;
        std::vector<sScoring> scorings;
    } cases[] = {
        {"a request twice", {{kScoreRequest, 1, 1, 20}, {kScoreRequest, 1, 2, 40}}},
        {"a refill between two requests",
         {{kScoreRequest, 1, 1, 20},
          {kBreak, 0, 0, 0},
          {kScoreCabinetRefill, 1, 1, 15},
          {kScoreRequest, 1, 1, 20}}},
        {"a lost customer between two requests",
         {{kScoreRequest, 1, 1, 20}, {kScoreLostCustomer, 0, 1, -50}, {kScoreRequest, 1, 2, 40}}},
        {"a worthless seating between two requests",
         {{kScoreRequest, 1, 1, 20}, {kScoreSeating, 1, 0, 0}, {kScoreRequest, 1, 2, 40}}},
        {"three refills, each after a break",
         {{kBreak, 0, 0, 0},
          {kScoreCabinetRefill, 1, 1, 15},
          {kBreak, 0, 0, 0},
          {kScoreCabinetRefill, 1, 1, 15},
          {kBreak, 0, 0, 0},
          {kScoreCabinetRefill, 1, 1, 15}}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        stage->BreakScoreChain();
        data->AddScore(1000 - data->GetScore());
        int step = 0;
        for (const sScoring& s : c.scorings) {
            SCOPED_TRACE(step++);
            if (s.kind == kBreak) {
                stage->BreakScoreChain();
                continue;
            }
            const size_t shownBefore = stage->GetTransientEntities().size();
            const int before = data->GetScore();
            stage->AddActionScore(s.kind, s.index, str(), true, 0, TVec2(300, 300));
            EXPECT_EQ(data->GetScore() - before, s.points);
            if (s.multiplier == 0) {
                EXPECT_EQ(stage->GetTransientEntities().size(), shownBefore) << "no pop-up";
                continue;
            }
            ASSERT_EQ(stage->GetTransientEntities().size(), shownBefore + 1);
            const auto popUp =
                std::dynamic_pointer_cast<KPopUpScore>(stage->GetTransientEntities().back().lock());
            ASSERT_TRUE(popUp);
            EXPECT_EQ(popUp->GetNumber()->GetText(), str::Printf("%d", s.points));
            // A chained scoring shows its multiplier and the sign after it.
            EXPECT_EQ(popUp->GetTimes() != nullptr, s.multiplier > 1);
            if (s.kind == kScoreCabinetRefill) EXPECT_FALSE(popUp->GetChain()) << "no chain, no chain text";
        }
    }
}

// Checkout 100, its bonus 50, a tip of 10 a heart with 3 hearts left: 180 at once; the charge shows
// at once, the tip 1,999 ms later and the green bonus 3,998 ms after the charge.
TEST_F(ScoreChainTest, ACheckoutCountsAtOnceAndShowsItsTipAndBonusLater) {
    const int before = data->GetScore();
    stage->AddActionScore(kScoreCheckout, 1, str(), true, 3, TVec2(400, 300));
    EXPECT_EQ(data->GetScore() - before, 180);
    const auto texts = [this] {
        std::vector<std::string> shown;
        for (const auto& popUp : PopUps())
            shown.push_back(popUp->GetNumber()->GetText().CStr());
        return shown;
    };
    EXPECT_EQ(texts(), (std::vector<std::string>{"100"}));
    rig.RunFor(1984);
    EXPECT_EQ(texts(), (std::vector<std::string>{"100"}));
    rig.RunFor(16);
    EXPECT_EQ(texts(), (std::vector<std::string>{"100", "30"})) << "the tip at 1,999 ms";
    rig.RunFor(1984);
    EXPECT_EQ(texts().back(), "30");
    rig.RunFor(16);
    ASSERT_EQ(texts().back(), "50") << "the bonus at 3,998 ms";
    const TVec4 green = PopUps().back()->GetNumber()->GetColour();
    EXPECT_NEAR(green.x, 140.0f / 255.0f, 1e-4f);
    EXPECT_NEAR(green.y, 238.0f / 255.0f, 1e-4f);
    EXPECT_EQ(data->GetScore() - before, 180) << "the later pop-ups add nothing";
}

// A score pop-up rises 1.6 pixels a step and stays opaque until its two seconds are over.
TEST_F(ScoreChainTest, AScoreRisesAndGoesAfterTwoSeconds) {
    stage->AddActionScore(kScoreRequest, 1, str(), true, 0, TVec2(300, 300));
    const auto popUp = PopUps().at(0);
    EXPECT_EQ(popUp->GetPosition(), TVec2(300, 300));
    const float start = popUp->GetContainer()->GetPosition().y;
    rig.Step(10);
    EXPECT_NEAR(popUp->GetContainer()->GetPosition().y - start, -16.0f, 1e-3f);
    EXPECT_EQ(popUp->GetContainer()->GetPosition().x, 0.0f);
    rig.RunFor(2000);
    EXPECT_TRUE(PopUps().empty());
}

// A score by the screen's edge moves in as far as its grown texts would reach out, and still rises
// (out at the top in the end); one in the open stays where it was earned (above).
TEST_F(ScoreChainTest, AScoreByTheScreensEdgeShowsWholeInsideIt) {
    for (const TVec2& at : {TVec2(1020, 300), TVec2(2, 300), TVec2(500, 765), TVec2(500, 10)}) {
        SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
        stage->AddActionScore(kScoreRequest, 1, "Welcome", true, 0, at);
        const auto popUp =
            std::dynamic_pointer_cast<KPopUpScore>(stage->GetTransientEntities().back().lock());
        ASSERT_TRUE(popUp);
        const TRect extent = popUp->GetGrownExtent();
        EXPECT_GT(extent.right - extent.left, 40) << "the texts are measured";
        const TVec2 start = popUp->GetWorldPosition() + popUp->GetContainer()->GetPosition();
        EXPECT_GE(start.y + static_cast<float>(extent.top), 0.0f);
        EXPECT_LE(start.y + static_cast<float>(extent.bottom), 768.0f);
        for (int step = 0; step < 120; ++step) {
            const TVec2 drawn = popUp->GetWorldPosition() + popUp->GetContainer()->GetPosition();
            ASSERT_GE(drawn.x + static_cast<float>(extent.left), 0.0f) << step;
            ASSERT_LE(drawn.x + static_cast<float>(extent.right), 1024.0f) << step;
            rig.Step(1);
        }
        EXPECT_LT(popUp->GetContainer()->GetPosition().y, -150.0f) << "it rises";
    }
}

// The looks that tell scorings apart: a loss or nothing without "+", in pink with the lost
// customer's word; a chain's multiplier sign; no chain text, no sign.
TEST_F(ScoreChainTest, APopUpShowsPlusChainAndSignByItsScoring) {
    const struct {
        int kind;
        int points;
        const char* chain;
        bool chained;
        bool plus;
        bool times;
        bool pink;
    } cases[] = {
        {kScoreRequest, 20, "jewel    2", true, true, true, false},
        {kScoreLostCustomer, 0, "lost", false, false, false, true},
        {kScoreRequest, 20, "", false, true, false, false},
        {kScoreCabinetUpgrade, 30, "3", true, true, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chain);
        KPopUpScore popUp(c.kind, c.points, str(), c.chain, 30, 2000, c.chained, TVec4(1, 1, 1, 1));
        EXPECT_EQ(popUp.GetNumber()->GetText(), str::Printf("%d", c.points)) << "no blank without a suffix";
        EXPECT_EQ(popUp.GetPlus() != nullptr, c.plus);
        EXPECT_EQ(popUp.GetTimes() != nullptr, c.times);
        EXPECT_EQ(popUp.GetChain() != nullptr, *c.chain != '\0');
        if (c.pink) EXPECT_NEAR(popUp.GetChain()->GetColour().y, 0.698f, 1e-4f);
    }
    KPopUpScore suffixed(kScoreRequest, 20, "pts", str(), 30, 2000, false, TVec4(1, 1, 1, 1));
    EXPECT_EQ(suffixed.GetNumber()->GetText(), str("20 pts"));
}

// The assistant's bag scorings count without a pop-up when he asks for none; the chain that reaches
// "medal2" earns medal 2 of the venue, and a level without "medal2" never does.
TEST_F(ScoreChainTest, BagsScoreWithoutAPopUpAndTheirChainEarnsMedalTwo) {
    rig.Prefs().SetString("name", "Ada", 0, true);
    rig.Prefs().SetCurrentUser(0);
    const std::shared_ptr<KGameGlobal> globals = KGameGlobal::GetInstance();
    const int before = data->GetScore();
    stage->AddActionScore(kScoreBagOfJewels, 0, str(), false, 0, TVec2(200, 300));
    stage->AddActionScore(kScoreBagOfJewels, 0, str(), false, 0, TVec2(200, 300));
    EXPECT_EQ(data->GetScore() - before, 5 + 10);
    EXPECT_TRUE(stage->GetTransientEntities().empty());
    EXPECT_FALSE(globals->IsMedalAchieved(1, kMedalBagChain)) << "no \"medal2\"";

    globals->SetGlobal("medal2", "3");
    stage->AddActionScore(kScoreBagOfJewels, 0, str(), true, 0, TVec2(200, 300));
    EXPECT_TRUE(globals->IsMedalAchieved(1, kMedalBagChain)) << "the third in a row";
    EXPECT_EQ(stage->GetTransientEntities().size(), 1u);
}

} // namespace
