// The game's program with a scripted user who opens levels TS_CARD_FIRST to TS_CARD_LAST (1 and 60 by
// default) one after another through their doors on the venue map, each only as far as its intro
// card, and looks at the card as a player sees it. Run it with "options=cheat=1": the developer's F8
// leads from a level back to the venue map.
//
// The user names the first player, who is given every door of those levels open (and their venues
// started), presses "Play" and, from that press on, runs the game's time in the scripted player's
// frames. On the venue map it opens the next level's door (or, when the level lies in a later venue,
// follows the map's arrow there). In the level the scripted player's rules take it to the card: the
// upgrade shop is closed without buying ("Done", "Yes") and a lesson is skipped ("Skip"). Once the
// card has shown for a few frames, the pointer resting in a corner, the user's eye (PlayerEye) finds
// the card and its Continue button among the pixels they change. The card must be centred on the
// screen and whole, and so must the level's own picture on it: in the frame the player sees, the
// fully opaque pixels of each picture show in their own colour where it is drawn (but where the
// picture on the card and the button lie over the card by design). A pixel off the screen or under
// anything else drawn over the card shows no such colour, whatever the floor behind the card. The
// picture the frame must show there is the level's own ("elements/intros/introlvl<L>", made here
// from the catalogue, whatever the card was given); and the same look at the same place must tell
// it from every other picture of the venue's levels: one of them that would pass is a fault too.
// What the picture draws (its pixels that are not wholly transparent) stands in the card's middle
// across, within kPictureCentreSlack, where the game draws the picture.
//
// What the user sees is printed on standard output, one line per step: "venue map shown, venue V:
// open ..., locked ...", "level L shown", "level L card seen: ...". Each fault is a line starting
// "FAULT", its frame written to TS_CARD_FAULT_FRAMES/level<L>-fault.png when that folder is given;
// with TS_CARD_FRAMES=<folder> every card's frame is written there as level<L>-card.png. The program
// exits with 0 when every card was seen whole, 1 otherwise, and 3 when a screen never came.
#include "core/base/TRect.h"
#include "core/render/TDrawState.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "core/system/TPlatform.h"
#include "core/window/TModalWindow.h"
#include "game/framework/GameStrings.h"
#include "game/level/KGameMain.h"
#include "game/level/KStage.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/Venue.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/ui/KButton.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/LevelSession.h"
#include "tests/game/driver/PlayPolicy.h"
#include "tests/game/driver/PlayerEye.h"
#include "tests/game/driver/RunDrivenShell.h"
#include "tests/game/driver/ScriptedUser.h"
#include "tests/game/driver/SeededParticles.h"
#include "tests/game/driver/SteppedClock.h"
#include "tests/support/FramePng.h"
#include "tests/support/TexturePixels.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

using namespace TS50;
using namespace DriverWindows;

namespace {
enum class View { Other, NewPlayer, MainMenu, VenueMap, Level };

const uint32_t kParticleSeed[4] = {0x4361u, 0x7264u, 0x5365u, 0x656eu};
SeededParticles gParticles(kParticleSeed);
// Frames a screen is left to settle before the user acts on it.
constexpr int kSettleFrames = 10;
// Frames after which a name that a busy start-up lost is typed again.
constexpr int kRetypeFrames = 50;
// Frames the card shows before the user looks at it.
constexpr int kCardFrames = 3;
// A level whose card has not shown after this much of its time has none.
constexpr uint32_t kCardMilliseconds = 60000;
// The share of a picture's opaque pixels that must show in their own colour for it to be whole,
// and how far a pixel's colour may move in drawing (the three channels' differences summed).
constexpr double kWhole = 0.995;
constexpr int kSameColour = 12;
// How far the card's middle may lie from the screen's.
constexpr int kCentreSlack = 2;
// How far across the middle of what the level's picture draws may lie from the card's middle: the
// pictures' words are of different widths.
constexpr int kPictureCentreSlack = 24;

int Difference(uint32_t a, uint32_t b) {
    int sum = 0;
    for (int shift = 0; shift < 24; shift += 8)
        sum += std::abs(static_cast<int>((a >> shift) & 0xFF) - static_cast<int>((b >> shift) & 0xFF));
    return sum;
}

int gFirst = 1;
int gLast = kLastLevel;
int gNext = 1;
int gFaults = 0;
bool gStepping = false;
bool gFinished = false;

View gView = View::Other;
int gViews = 0;
int gViewFrames = 0;
int gShownLevel = 0;
int gMapVenue = 0;
int gLevelFrames = 0;
int gCardFrames = 0;
ScriptedUser gUser;
PlayPolicy gPlayer(PlayPolicy::Options{/*skipTutorial=*/true, /*idleAfter=*/0, /*ignoreThief=*/true,
                                       /*buy=*/{}, /*buyNothing=*/true, /*place=*/false});

View Look() {
    if (TopNamed("newplayer")) return View::NewPlayer;
    TModalWindow* root = RootOnTop();
    if (!root) return View::Other;
    if (Child(root, "metamap")) return View::VenueMap;
    if (root->FindChildWindow("mainmenu", -1) && Child(root, "play")) return View::MainMenu;
    if (LevelShown() > 0) return View::Level;
    return View::Other;
}

void Quit(int code) {
    gFinished = true;
    TPlatform::PeekInstance()->PostQuit(code);
}

void Fault(const std::string& what) {
    ++gFaults;
    ScriptedUser::Say("FAULT level " + std::to_string(gNext) + ": " + what);
    if (const char* folder = std::getenv("TS_CARD_FAULT_FRAMES")) {
        gPlayer.Eye().NewFrame();
        gPlayer.Eye().WriteMarked(std::string(folder) + "/level" + std::to_string(gNext) + "-fault.png", {});
    }
}

// Where a sprite's picture was last drawn: its texture's quad on the screen.
TRect DrawnBox(const KGameSprite& sprite) {
    TRect box(0, 0, 0, 0);
    if (sprite.GetSprite() && sprite.GetSprite()->GetTexture())
        sprite.GetSprite()->GetBounds(box, TDrawState(TVec2(0, 0), 1.0f, 1.0f, 0), 0);
    return box;
}

std::string Text(const TRect& box) {
    return std::to_string(box.left) + "," + std::to_string(box.top) + "-" + std::to_string(box.right) + "," +
           std::to_string(box.bottom);
}

// How much of a picture the frame shows as it is: of its fully opaque pixels that nothing drawn over
// it by design claims (`claimed`, a mask of the screen), those that lie on the screen with their own
// colour. Whatever the floor behind, a pixel covered by something else or off the screen shows
// another colour or none.
struct Showing {
    int drawn = 0;
    int shown = 0;
    bool Whole() const { return drawn > 0 && shown >= kWhole * drawn; }
    std::string Text() const { return std::to_string(shown) + " of " + std::to_string(drawn); }
};

// A picture's pixels as its sprite's texture holds them, and the texture's width; none without one.
std::vector<uint32_t> PixelsOf(const KGameSprite& sprite, int& width) {
    const std::shared_ptr<TTexture> texture = sprite.GetSprite() ? sprite.GetSprite()->GetTexture() : nullptr;
    width = texture ? texture->GetWidth() : 0;
    return texture ? support::ReadTexturePixels(*texture) : std::vector<uint32_t>();
}

// How much of the picture `pixels` (rows `width` wide) the frame shows with its top left corner at
// the box's.
Showing ShowingAt(const std::vector<uint32_t>& pixels, int width, const TRect& box,
                  const std::vector<uint32_t>& frame, const std::vector<uint8_t>& claimed) {
    Showing showing;
    if (width <= 0 || frame.size() != claimed.size()) return showing;
    for (size_t i = 0; i < pixels.size(); ++i) {
        if (pixels[i] >> 24 != 0xFF) continue;
        const int x = box.left + static_cast<int>(i) % width, y = box.top + static_cast<int>(i) / width;
        const bool onScreen = x >= 0 && y >= 0 && x < PlayerEye::kWidth && y < PlayerEye::kHeight;
        const size_t at = onScreen ? static_cast<size_t>(y * PlayerEye::kWidth + x) : 0;
        if (onScreen && claimed[at]) continue;
        ++showing.drawn;
        if (onScreen && Difference(frame[at], pixels[i]) <= kSameColour) ++showing.shown;
    }
    return showing;
}

Showing ShowingOf(const KGameSprite& sprite, const std::vector<uint32_t>& frame,
                  const std::vector<uint8_t>& claimed) {
    int width = 0;
    const std::vector<uint32_t> pixels = PixelsOf(sprite, width);
    return ShowingAt(pixels, width, DrawnBox(sprite), frame, claimed);
}

// A level's own intro picture as the catalogue makes it; empty when it has none.
std::shared_ptr<KGameSprite> IntroPictureOf(int level) {
    return CreateSprite(str::Printf("elements/intros/introlvl%d", level));
}

// Where a picture draws across the screen: the left and right of its box of pixels that are not wholly
// transparent (right outside); false when it draws none.
bool DrawnAcross(const KGameSprite& sprite, int& left, int& right) {
    int width = 0;
    const std::vector<uint32_t> pixels = PixelsOf(sprite, width);
    left = INT_MAX, right = INT_MIN;
    for (size_t i = 0; i < pixels.size(); ++i)
        if (pixels[i] >> 24 != 0) {
            const int x = static_cast<int>(i) % width;
            left = std::min(left, x), right = std::max(right, x + 1);
        }
    if (left > right) return false;
    const TRect box = DrawnBox(sprite);
    left += box.left, right += box.left;
    return true;
}

// Marks on the mask the pixels of a picture that are not wholly transparent.
void Claim(std::vector<uint8_t>& claimed, const KGameSprite& sprite) {
    const std::shared_ptr<TTexture> texture = sprite.GetSprite() ? sprite.GetSprite()->GetTexture() : nullptr;
    if (!texture) return;
    const std::vector<uint32_t> pixels = support::ReadTexturePixels(*texture);
    const TRect box = DrawnBox(sprite);
    const int width = texture->GetWidth();
    for (size_t i = 0; i < pixels.size(); ++i) {
        const int x = box.left + static_cast<int>(i) % width, y = box.top + static_cast<int>(i) / width;
        if (pixels[i] >> 24 != 0 && x >= 0 && y >= 0 && x < PlayerEye::kWidth && y < PlayerEye::kHeight)
            claimed[static_cast<size_t>(y * PlayerEye::kWidth + x)] = 1;
    }
}

// Marks a box of the screen on the mask.
void Claim(std::vector<uint8_t>& claimed, const PlayerEye::Sight& sight) {
    for (int y = std::max(0, sight.top - 1); y < std::min(PlayerEye::kHeight, sight.bottom + 1); ++y)
        for (int x = std::max(0, sight.left - 1); x < std::min(PlayerEye::kWidth, sight.right + 1); ++x)
            claimed[static_cast<size_t>(y * PlayerEye::kWidth + x)] = 1;
}

// The picture on the card, the card's child: where it is drawn is where the level's own must show.
std::shared_ptr<KGameSprite> PictureOn(const KEntityDisplay& card) {
    if (card.GetChildren())
        for (const auto& [layer, child] : *card.GetChildren())
            if (auto picture = std::dynamic_pointer_cast<KGameSprite>(child)) return picture;
    return nullptr;
}

// Looks at the card as a player sees it; says what shows, and each way it is not whole.
void LookAtCard(KStage& stage) {
    const std::shared_ptr<KGameSprite> card = stage.GetIntroBackground();
    const std::shared_ptr<KButton> button = stage.GetIntroButton();
    const std::shared_ptr<KGameSprite> picture = card ? PictureOn(*card) : nullptr;
    if (!card || !button || !picture) {
        Fault("the card lacks its picture or its button");
        return;
    }
    PlayerEye& eye = gPlayer.Eye();
    eye.NewFrame();
    // The eye finds the card (with its button) and its button: the pixels that differ without them.
    const PlayerEye::Sight seen = eye.Look({card.get(), button.get()});
    const PlayerEye::Sight pressable = eye.Look(*button);
    const std::vector<uint32_t>& frame = eye.Frame();
    const TRect box = DrawnBox(*card);
    std::vector<uint8_t> claimed(frame.size(), 0);
    if (pressable.Seen()) Claim(claimed, pressable);
    // What shows where the card's picture lies, against the level's own picture and against each
    // other level's of the venue: only the level's own may pass.
    const TRect pictureBox = DrawnBox(*picture);
    const std::shared_ptr<KGameSprite> own = IntroPictureOf(gNext);
    int ownWidth = 0;
    const std::vector<uint32_t> ownPixels = own ? PixelsOf(*own, ownWidth) : std::vector<uint32_t>();
    const Showing pictureShows = ShowingAt(ownPixels, ownWidth, pictureBox, frame, claimed);
    std::string othersPassing;
    Showing closest;
    int closestLevel = 0;
    const int venue = VenueOfLevel(gNext);
    for (int other = FirstLevelOfVenue(venue); other < FirstLevelOfVenue(venue + 1); ++other) {
        const std::shared_ptr<KGameSprite> sprite = other == gNext ? nullptr : IntroPictureOf(other);
        if (!sprite) continue;
        int width = 0;
        const std::vector<uint32_t> pixels = PixelsOf(*sprite, width);
        const Showing shows = ShowingAt(pixels, width, pictureBox, frame, claimed);
        if (shows.Whole()) othersPassing += " " + std::to_string(other);
        if (closestLevel == 0 || static_cast<int64_t>(shows.shown) * closest.drawn >
                                     static_cast<int64_t>(closest.shown) * shows.drawn) {
            closest = shows;
            closestLevel = other;
        }
    }
    Claim(claimed, *picture);
    const Showing cardShows = ShowingOf(*card, frame, claimed);
    ScriptedUser::Say(
        "level " + std::to_string(gNext) + " card seen in " + Text(box) + ": " + cardShows.Text() +
        " of its pixels show, of its picture " + pictureShows.Text() +
        (closestLevel ? ", of level " + std::to_string(closestLevel) + "'s picture at most " + closest.Text()
                      : std::string()));

    if (!seen.Seen() || !pressable.Seen())
        Fault(std::string("the eye does not find the card") + (seen.Seen() ? "'s button" : ""));
    else if (seen.left < box.left || seen.top < box.top || seen.right > box.right || seen.bottom > box.bottom)
        Fault("what the eye finds of the card, " + std::to_string(seen.left) + "," +
              std::to_string(seen.top) + "-" + std::to_string(seen.right) + "," +
              std::to_string(seen.bottom) + ", spills out of it");
    if (std::abs(box.left + box.right - PlayerEye::kWidth) > 2 * kCentreSlack ||
        std::abs(box.top + box.bottom - PlayerEye::kHeight) > 2 * kCentreSlack)
        Fault("the card is not centred on the screen: it lies in " + Text(box));
    if (!cardShows.Whole())
        Fault("the card is not whole: " + cardShows.Text() + " of its pixels show as drawn");
    if (!own)
        Fault("the catalogue has no intro picture for the level");
    else if (!pictureShows.Whole())
        Fault("the level's own picture is not whole on the card: " + pictureShows.Text() +
              " of its pixels show");
    if (!othersPassing.empty())
        Fault("where the card's picture lies, the picture of another level shows whole too: level" +
              othersPassing);
    int drawnLeft = 0, drawnRight = 0;
    if (DrawnAcross(*picture, drawnLeft, drawnRight) &&
        std::abs(drawnLeft + drawnRight - box.left - box.right) > 2 * kPictureCentreSlack)
        Fault("the level's picture does not stand in the card's middle: it draws from x " +
              std::to_string(drawnLeft) + " to " + std::to_string(drawnRight) + " on the card in " +
              Text(box));
    if (const char* folder = std::getenv("TS_CARD_FRAMES")) {
        support::FramePng frame;
        frame.width = PlayerEye::kWidth, frame.height = PlayerEye::kHeight;
        frame.pixels = eye.Frame();
        if (!frame.Write(std::string(folder) + "/level" + std::to_string(gNext) + "-card.png"))
            ScriptedUser::Say("capture: cannot write the frame");
    }
}

// Every door of the levels to open, their venues started; the map opens on the first one's venue.
void GiveProgress() {
    const std::shared_ptr<KGameGlobal> progress = KGameGlobal::GetInstance();
    for (int level = gFirst; level <= gLast; ++level)
        progress->SetUserInt(str(kProgressUnlockedLevel) + str::FromInt(level), 1);
    for (int venue = VenueOfLevel(gFirst); venue <= VenueOfLevel(gLast); ++venue)
        progress->SetUserInt(str(kProgressStartedVenue) + str::FromInt(venue), 1);
    progress->SetUserInt("lastLevel", gFirst);
}

// "open a-b, locked c-d": the venue's doors by their enabled flag.
std::string Doors(TWindow* map, int venue) {
    std::string open, locked;
    for (int level = FirstLevelOfVenue(venue); level < FirstLevelOfVenue(venue + 1); ++level) {
        TWindow* door = Child(map, std::to_string(level).c_str());
        if (!door) continue;
        std::string& list = door->HasFlags(TWindow::kEnabled) ? open : locked;
        list += (list.empty() ? "" : " ") + std::to_string(level);
    }
    return "open " + open + ", locked " + locked;
}

void OnMainMenu(TModalWindow* root) {
    if (gViewFrames != kSettleFrames || gStepping) return;
    GiveProgress();
    // From the press on the game's time runs in the scripted player's frames, the particles seeded.
    SteppedClock::Freeze();
    gParticles.Seed();
    gStepping = true;
    ClickOn(Child(root, "play"));
}

void OnVenueMap(TModalWindow* root) {
    // The venue whose doors the map shows; another venue's map settles afresh.
    int venue = 0;
    for (int shown = 1; shown <= kVenueCount && venue == 0; ++shown)
        if (Child(root, std::to_string(FirstLevelOfVenue(shown)).c_str())) venue = shown;
    if (venue != gMapVenue) {
        gMapVenue = venue;
        gViewFrames = 1;
    }
    if (gViewFrames != kSettleFrames) return;
    if (gNext > gLast) {
        Quit(gFaults > 0 ? 1 : 0);
        return;
    }
    ScriptedUser::Say("venue map shown, venue " + std::to_string(venue) + ": " + Doors(root, venue));
    if (venue < VenueOfLevel(gNext)) {
        if (!ClickOn(Child(root, "nextvenue"))) {
            ScriptedUser::Say("no way from venue " + std::to_string(venue) + " to level " +
                              std::to_string(gNext));
            Quit(3);
        }
    } else if (!ClickOn(Child(root, std::to_string(gNext).c_str()))) {
        ScriptedUser::Say("no door for level " + std::to_string(gNext));
        Quit(3);
    }
}

// Back to the venue map, for the next door.
void LeaveLevel() {
    ++gNext;
    ScriptedUser::Key(SDL_SCANCODE_F8);
}

void OnLevel() {
    KGameMain* main = GameMain();
    const std::shared_ptr<KStage> stage = main ? main->GetStage() : nullptr;
    if (!stage) return;
    const int level = LevelShown();
    if (level != gShownLevel) {
        gShownLevel = level;
        gLevelFrames = 0;
        gCardFrames = 0;
        ScriptedUser::Say("level " + std::to_string(level) + " shown");
        if (level != gNext) {
            ScriptedUser::Say("level " + std::to_string(gNext) + " was to come");
            Quit(3);
        }
        return;
    }
    if (level != gNext) return; // left already, the map still to come
    ++gLevelFrames;
    const std::shared_ptr<KGameSprite> card = stage->GetIntroBackground();
    if (card && card->IsVisible()) {
        // The pointer rests in a corner, off the card, while the player reads it.
        if (++gCardFrames == 1) ScriptedUser::Move(1, 1);
        if (gCardFrames == kCardFrames) {
            LookAtCard(*stage);
            LeaveLevel();
        }
        return;
    }
    if (gLevelFrames * LevelSession::kFrameStep > kCardMilliseconds) {
        Fault("no intro card after " + std::to_string(kCardMilliseconds / 1000) + " s of the level");
        LeaveLevel();
        return;
    }
    PlayPolicy::Perform(gPlayer.Next(*stage, static_cast<int>(gLevelFrames * LevelSession::kFrameStep)));
}

void Drive() {
    if (gStepping) SteppedClock::Advance(LevelSession::kFrameStep);
    gParticles.Hold();
    if (gFinished) return;
    const View view = Look();
    if (view != gView) {
        gView = view;
        gViewFrames = 0;
        gMapVenue = 0;
        ++gViews;
    }
    ++gViewFrames;
    switch (view) {
    case View::NewPlayer:
        // Typing that a busy start-up lost (the field took no click yet) is typed again.
        if (gViewFrames % kRetypeFrames == kSettleFrames &&
            TextOf(Child(TopNamed("newplayer"), "playername")).empty())
            TypeName("Ada");
        else if (gViewFrames > kSettleFrames)
            NameTyped("Ada");
        break;
    case View::MainMenu:
        OnMainMenu(RootOnTop());
        break;
    case View::VenueMap:
        OnVenueMap(RootOnTop());
        break;
    case View::Level:
        OnLevel();
        break;
    case View::Other:
        break;
    }
    // Each screen, each level and each venue's map may stand only so long.
    if (gUser.Stuck((gViews * 100 + gNext) * 8 + gMapVenue)) gFinished = true;
}
} // namespace

int main(int argc, char** argv) {
    if (const char* first = std::getenv("TS_CARD_FIRST"))
        gFirst = std::clamp(std::atoi(first), 1, kLastLevel);
    if (const char* last = std::getenv("TS_CARD_LAST"))
        gLast = std::clamp(std::atoi(last), gFirst, kLastLevel);
    gNext = gFirst;
    return RunDrivenShell(argc, argv, &Drive);
}
