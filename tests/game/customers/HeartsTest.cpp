// The patience meter over three fixture hearts: what each value draws, the countdown that takes a
// half heart, the callback at 0 and the frozen meter.
#include "core/sprite/TSprite.h"
#include "game/customers/KHearts.h"
#include "game/sprites/KGameSprite.h"
#include "tests/support/game/TGameRig.h"

#include <gtest/gtest.h>

#include <string>

using namespace TS50;
using namespace TS50::support;

namespace {

struct HeartsFixture : ::testing::Test {
    HeartsFixture() : rig("hearts") {
        rig.WriteImage("animations/filmstrip/hearts/h1.png", 14, 12, 0xFF202020u);
        rig.WriteImage("animations/filmstrip/hearts/h2.png", 14, 12, 0xFFE02040u);
        rig.WriteImage("animations/filmstrip/hearts/h3.png", 14, 12, 0xFF802040u);
        for (const char* name : {"h1", "h2", "h3"})
            rig.List(std::string("animations/filmstrip/hearts/") + name, "image");
        rig.Load();
    }

    // The icons from the bottom up: 'F' full, 'H' half, 'E' empty, '?' anything else.
    static std::string Looks(const KHearts& hearts) {
        std::string looks;
        for (const std::shared_ptr<KGameSprite>& icon : hearts.GetIcons()) {
            const auto& texture = icon->GetSprite()->GetTexture();
            looks += texture == hearts.GetFullHeart()->GetSprite()->GetTexture()    ? 'F'
                     : texture == hearts.GetHalfHeart()->GetSprite()->GetTexture()  ? 'H'
                     : texture == hearts.GetEmptyHeart()->GetSprite()->GetTexture() ? 'E'
                                                                                    : '?';
        }
        return looks;
    }

    TGameRig rig;
};

TEST_F(HeartsFixture, EachValueDrawsItsHeartsAndZeroCallsTheOwner) {
    auto hearts = std::make_shared<KHearts>();
    ASSERT_TRUE(hearts->GetFullHeart()->GetSprite()->GetTexture());
    EXPECT_EQ(Looks(*hearts), "FFFFF");
    EXPECT_EQ(hearts->GetIcons()[4]->GetPosition(), TVec2(0, -40));
    int calls = 0;
    hearts->SetEmptyCallback([&] { ++calls; });
    const struct {
        int set;
        int kept;
        const char* looks;
    } cases[] = {{6, 6, "FFFEE"},   {5, 5, "FFHEE"}, {1, 1, "HEEEE"},
                 {13, 10, "FFFFF"}, {7, 7, "FFFHE"}, {0, 0, "EEEEE"}};
    for (const auto& c : cases) {
        hearts->SetValue(c.set);
        EXPECT_EQ(hearts->GetValue(), c.kept) << c.set;
        EXPECT_EQ(Looks(*hearts), c.looks) << c.set;
    }
    EXPECT_EQ(calls, 1);
    // Set again, 0 calls again.
    hearts->SetValue(0);
    EXPECT_EQ(calls, 2);
}

TEST_F(HeartsFixture, AHalfHeartGoesEverySixtyFourStepsOfASecondAndNotWhileFrozen) {
    auto hearts = std::make_shared<KHearts>();
    int calls = 0;
    hearts->SetEmptyCallback([&] { ++calls; });
    hearts->SetValue(2);
    hearts->m_period = 1000;
    hearts->m_countdown = 1000;
    int step = 0;
    auto stepTo = [&](int last) {
        for (; step < last; ++step)
            hearts->Update(TGameRig::kStep);
    };
    stepTo(63);
    EXPECT_EQ(hearts->GetValue(), 2);
    // The 64th update finds the countdown below 0 and does not count down.
    stepTo(64);
    EXPECT_EQ(hearts->GetValue(), 1);
    EXPECT_EQ(hearts->m_countdown, 1000);

    hearts->m_frozen = true;
    stepTo(500);
    EXPECT_EQ(hearts->GetValue(), 1);
    EXPECT_EQ(hearts->m_countdown, 1000);
    hearts->m_frozen = false;

    stepTo(500 + 63);
    EXPECT_EQ(hearts->GetValue(), 1);
    stepTo(500 + 64);
    EXPECT_EQ(hearts->GetValue(), 0);
    // At 0 the countdown goes on but calls nobody again.
    stepTo(1000);
    EXPECT_EQ(calls, 1);
    EXPECT_LT(hearts->m_countdown, 0);
}

} // namespace
