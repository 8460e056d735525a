// The game's push button driven through the entity tree's input dispatch: images per state, the
// click callback, sounds, cursor kinds, disabled states and a press completed after input went off.
#include "UiTestSupport.h"

#include "core/sprite/TSprite.h"
#include "game/framework/CursorKind.h"
#include "game/framework/KGameState.h"
#include "game/sprites/KGameSprite.h"
#include "game/ui/KButton.h"

using namespace TS50;
using namespace TS50::test;

namespace {

// Sends moves, presses and releases through a root entity to one button and checks its state,
// shown image, sounds and click count. A button has to be drawn before it can be hit, so Make()
// builds its graphics, hangs it under the root and draws once. Time passes only through Update(),
// so a test that wants the rollover sound must first move the button on past 250 ms. State changes
// come either from the mouse or straight from the state machine.
class ButtonTest : public UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        // The cursor kind is a global, so a value left by an earlier test would show through here.
        gCursorKind = kCursorNormal;
        button = Make("buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown", true);
        button->SetCallback(KButton::kClicked, [this] { ++clicks; });
    }

    // A button at (100, 100) in a root, drawn once so that it is hit where it stands: its picture
    // covers (80, 90)-(120, 110).
    std::shared_ptr<KButton> Make(const char* up, const char* over, const char* down, bool inputEnabled) {
        auto made = std::make_shared<KButton>(up, over, down, "buttons/released", "buttons/disabled", false,
                                              inputEnabled, true, true, true, TVec2(100, 100));
        made->CreateGraphics();
        root->AddChild(made, 0);
        made->SavePrevPosition();
        root->Draw(1.0f);
        return made;
    }
    int State() const { return button->GetButtonState()->GetCurrent(); }
    // An image counts as shown only when the button uses it as its sprite and it also hangs under
    // the button at layer -1; checking one of these would miss a half finished swap.
    bool Shows(const std::shared_ptr<KGameSprite>& image) const {
        return button->GetSprite() == image && image->GetParent() == button && image->GetLayer() == -1;
    }

    std::shared_ptr<KEntityInput> root = std::make_shared<KEntityInput>();
    std::shared_ptr<KButton> button;
    int clicks = 0;
};

TEST_F(ButtonTest, AFreshButtonShowsItsUpImage) {
    EXPECT_EQ(State(), KButton::kUp);
    EXPECT_TRUE(Shows(button->GetImage(KButton::kUp)));
    // Only the current state's image is a child; the others wait outside the tree.
    EXPECT_EQ(button->GetChildren()->size(), 1u) << "the blank first picture is gone";
}

TEST_F(ButtonTest, MovingOnAndOffChangesTheImageAndPlaysTheRolloverOnce) {
    button->Update(300); // more than 250 ms of entity time since the up image came
    EXPECT_TRUE(root->DispatchMouseMove(100, 100));
    EXPECT_EQ(State(), KButton::kOver);
    EXPECT_TRUE(Shows(button->GetImage(KButton::kOver)));
    EXPECT_EQ(gCursorKind, kCursorOver);
    EXPECT_EQ(PlayedRates(), (std::vector<int>{kRollover}));

    EXPECT_FALSE(root->DispatchMouseMove(10, 10));
    EXPECT_EQ(State(), KButton::kUp);
    EXPECT_TRUE(Shows(button->GetImage(KButton::kUp)));
    EXPECT_FALSE(button->IsHovered());
    // No Update() has run since the up image came back, so the image changes again but the sound
    // stays at one.
    root->DispatchMouseMove(100, 100);
    EXPECT_EQ(State(), KButton::kOver);
    EXPECT_EQ(PlayedRates().size(), 1u) << "within 250 ms of the last image change";
}

TEST_F(ButtonTest, PressAndReleaseOnTheButtonClick) {
    root->DispatchMouseMove(100, 100);
    EXPECT_TRUE(root->DispatchMouseDown(100, 100));
    EXPECT_EQ(State(), KButton::kPressed);
    EXPECT_TRUE(Shows(button->GetImage(KButton::kPressed)));
    EXPECT_EQ(gCursorKind, kCursorPress);
    // The move onto the button made no rollover sound, since no entity time has passed since the
    // up image came.
    EXPECT_EQ(PlayedRates(), (std::vector<int>{kClick}));
    EXPECT_EQ(clicks, 0);

    // The click belongs to the release, not the press: the count is still 0 until here.
    EXPECT_TRUE(root->DispatchMouseUp(100, 100));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(State(), KButton::kOver) << "clicked, then over again";
    EXPECT_EQ(PlayedRates(), (std::vector<int>{kClick, kRelease}));
}

TEST_F(ButtonTest, ReleasingOffTheButtonCancelsThePress) {
    // A press with no move before it goes straight from up to pressed.
    root->DispatchMouseDown(100, 100);
    EXPECT_EQ(State(), KButton::kPressed);
    EXPECT_FALSE(root->DispatchMouseMove(10, 10));
    EXPECT_EQ(State(), KButton::kPressed) << "a pressed button keeps its image outside";
    // The release is not taken, yet it still reaches the pressed button and puts it back to up.
    EXPECT_FALSE(root->DispatchMouseUp(10, 10));
    EXPECT_EQ(State(), KButton::kUp);
    EXPECT_EQ(clicks, 0);
    EXPECT_FALSE(root->DispatchMouseDown(10, 10)) << "a press beside the button is not taken";
    EXPECT_EQ(State(), KButton::kUp);
}

TEST_F(ButtonTest, WithInputOffPressesAndMovesAreIgnoredButATakenPressCompletes) {
    root->DispatchMouseDown(100, 100);
    // Switching input off between press and release must not leave the button stuck in its pressed
    // state.
    button->SetInputEnabled(false);
    EXPECT_TRUE(root->DispatchMouseUp(100, 100));
    EXPECT_EQ(clicks, 1);
    EXPECT_EQ(State(), KButton::kOver);
    EXPECT_FALSE(root->DispatchMouseDown(100, 100));
    EXPECT_EQ(State(), KButton::kOver);
    EXPECT_FALSE(root->DispatchMouseMove(100, 100));
    EXPECT_EQ(State(), KButton::kUp) << "a move the button does not take counts as leaving it";
}

TEST_F(ButtonTest, AnEmptyNameShowsTheUpPictureThroughASpriteOfItsOwn) {
    // The button from SetUp() stands at the same place and would otherwise still be there to take
    // the mouse.
    root->RemoveChild(button);
    button = Make("buttons/buttonup", "", "", true);
    // The two states share one texture but not one sprite, so changing state still swaps images
    // and plays the rollover.
    EXPECT_NE(button->GetImage(KButton::kOver), button->GetImage(KButton::kUp));
    EXPECT_EQ(button->GetImage(KButton::kOver)->GetSprite()->GetTexture(),
              button->GetImage(KButton::kUp)->GetSprite()->GetTexture());
    button->Update(300);
    root->DispatchMouseMove(100, 100);
    EXPECT_TRUE(Shows(button->GetImage(KButton::kOver)));
    EXPECT_EQ(PlayedRates(), (std::vector<int>{kRollover}));
}

TEST_F(ButtonTest, EnableAndDisableEvents) {
    std::shared_ptr<KGameState> machine = button->GetButtonState();
    for (int state = KButton::kUp; state < KButton::kStateCount; ++state) {
        // Each state is forced directly, without the mouse; enabling then brings the disabled
        // states back to up and leaves the others as they are.
        machine->SetState(state);
        machine->HandleEvent(KButton::kEventEnable);
        EXPECT_EQ(machine->GetCurrent(), state >= KButton::kDisabled ? KButton::kUp : state) << state;
    }
    EXPECT_EQ(clicks, 1) << "entering state 4 runs its function, however it is entered";
    // Drops the click from the forced state 4, so the last check counts only what the mouse does.
    clicks = 0;
    // This disables through the state machine and leaves input on, so moves and presses still
    // reach the button and lead to the disabled variants.
    machine->HandleEvent(KButton::kEventDisable);
    EXPECT_EQ(State(), KButton::kDisabled);
    EXPECT_TRUE(Shows(button->GetImage(KButton::kDisabled)));
    root->DispatchMouseMove(100, 100);
    EXPECT_EQ(State(), KButton::kDisabledOver);
    root->DispatchMouseDown(100, 100);
    EXPECT_EQ(State(), KButton::kDisabledPressed);
    // The single sound also shows that forcing the states above played none.
    EXPECT_EQ(PlayedRates(), (std::vector<int>{kClick})) << "a taken press clicks even when disabled";
    root->DispatchMouseUp(100, 100);
    EXPECT_EQ(State(), KButton::kDisabledPressed) << "only a pressed (3) button releases";
    EXPECT_EQ(clicks, 0);
}

} // namespace
