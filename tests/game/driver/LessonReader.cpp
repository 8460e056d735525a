/*
 * Follows a lesson the way a person would, by the words on its note. Follow collects the shown
 * words, has the eye confirm that they are drawn, looks them up in the phrase table, checks what
 * they claim and lets Do turn their ask into one click or drag. An empty optional means that no
 * note is being read, a blank Move that nothing is to be done at this moment. Unknown words, a
 * note that stays too long or a false claim end in Fault, after which no more moves come. The
 * member state remembers which words were seen, watched and confirmed, so Follow has to be called
 * again and again with a running clock.
 */
#include "tests/game/driver/LessonReader.h"

#include "core/base/str.h"
#include "game/customers/KCustomer.h"
#include "game/customers/KCustomerHandler.h"
#include "game/customers/KCustomerPs.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KChair.h"
#include "game/floor/KDisaster.h"
#include "game/floor/KMap.h"
#include "game/floor/KMapObject.h"
#include "game/floor/KRequest.h"
#include "game/floor/KTable.h"
#include "game/floor/KTobin.h"
#include "game/floor/RequestKind.h"
#include "game/framework/KGameState.h"
#include "game/level/KGameMain.h"
#include "game/level/KLevelStepTutorial.h"
#include "game/level/KStage.h"
#include "game/level/KTutorial.h"
#include "game/meta/shop/KDynamicShop.h"
#include "game/meta/shop/KItemUpgradeButton.h"
#include "game/people/KActionsQueue.h"
#include "game/people/KPlayerHandler.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/KItemUpgrade.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/ui/KButton.h"
#include "tests/game/driver/DriverWindows.h"
#include "tests/game/driver/ScriptedUser.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <unistd.h>

using namespace TS50;

namespace {
using Move = PlayPolicy::Move;
using Aim = PlayPolicy::Aim;
using Ask = LessonReader::Ask;
using Claim = LessonReader::Claim;
using Customer = std::shared_ptr<KCustomer>;

// What every note of the game's lessons says, by a phrase of it, and what that asks. The first
// phrase found in a note's words (letter case aside) gives its meaning.
struct Entry {
    // Has to be in lower case with single spaces: Understand lowers the note's words but compares
    // the phrase as it stands.
    const char* phrase;
    // In order: the ask, the group's size, the fewest chairs its table may have, the shop item,
    // what the move does and, for some, a claim to check. So {kSeat, 2, 3, 0, ...} seats a group
    // of two at a table with three chairs or more.
    LessonReader::Meaning meaning;
};
// Order matters where a note holds two phrases. "watch her" and "try again" are short enough to
// turn up inside longer notes, so an entry for such a note has to stand above them.
const Entry kMeanings[] = {
    // The first day.
    {"click tutorial to learn", {Ask::kReadOn, 0, 0, 0, "take the lesson"}},
    {"drag her onto the chair at the little table", {Ask::kSeat, 1, 0, 0, "seat her at the little table"}},
    {"watch her", {Ask::kWait, 0, 0, 0, "watch her"}},
    {"click her to take her order", {Ask::kClickSeated, 0, 0, 0, "take her order"}},
    {"click the showcase to fetch one, then click her to hand it over",
     {Ask::kFetchAskedJewel, 0, 0, 0, "fetch what she asks for"}},
    {"click her to hand her the necklace", {Ask::kClickSeated, 0, 0, 0, "hand her the necklace"}},
    {"click her to take her money", {Ask::kClickSeated, 0, 0, 0, "check her out"}},
    {"she leaves her shopping bag on the chair", {Ask::kWait, 0, 0, 0, "watch her go"}},
    {"click the bag to pick it up, then click tobinn",
     {Ask::kBagToAssistant, 0, 0, 0, "bring her bag to Tobinn"}},
    {"keep your customers happy and serve them quickly", {Ask::kReadOn, 0, 0, 0, "end the lesson"}},
    // The second: the table for three.
    {"shall i show you how to seat them", {Ask::kReadOn, 0, 0, 0, "take the lesson"}},
    {"drag her onto one of its chairs", {Ask::kSeat, 1, 3, 0, "seat her at the table for three"}},
    {"drag one of them onto the table for three",
     {Ask::kSeat, 2, 3, 0, "seat the pair at the table for three"}},
    {"a group needs a table with a free chair for each of them", {Ask::kReadOn, 0, 0, 0, "end the lesson"}},
    // The upgrade shop's, before the third day.
    {"welcome to the upgrade shop", {Ask::kReadOn, 0, 0, 0, "take the lesson"}},
    {"today two of them are on the house", {Ask::kReadOn, 0, 0, 0, "read on"}},
    {"click the showcase to get it for free", {Ask::kBuyItem, 0, 0, 8, "take the showcase's stand"}},
    {"click the ballet slippers", {Ask::kBuyItem, 0, 0, 3, "take the ballet slippers"}},
    {"click done to open the shop", {Ask::kCloseShop, 0, 0, 0, "close the shop", Claim::kUpgradesInBar}},
    // The fifth: the cushioned chair.
    {"shall i show you how to choose who sits where", {Ask::kReadOn, 0, 0, 0, "take the lesson"}},
    {"so that the one you hold sits on the cushioned chair", {Ask::kSeatOnCushion, 2, 0, 0, "seat the pair"}},
    {"try again", {Ask::kSeatOnCushion, 2, 0, 0, "seat the pair again"}},
    {"a cushion gives a customer more patience", {Ask::kReadOn, 0, 0, 0, "end the lesson"}},
    // The seventh: the thief.
    {"watch out, a thief is about", {Ask::kReadOn, 0, 0, 0, "take the lesson"}},
    {"click tobinn to get the keys", {Ask::kFetchKeys, 0, 0, 0, "fetch the keys"}},
    {"click the showcase the thief is at", {Ask::kLockThiefCabinet, 0, 0, 0, "lock the thief's showcase"}},
    {"the thief ran off empty-handed",
     {Ask::kReadOn, 0, 0, 0, "end the lesson", Claim::kThiefRanOffEmptyHanded}},
    // The first town.
    {"welcome to the town", {Ask::kReadOn, 0, 0, 0, "take the lesson"}},
    {"every day you finish earns up to three stars", {Ask::kReadOn, 0, 0, 0, "read on"}},
    {"point at the ring to see its three stones, then click the stone you like best",
     {Ask::kBuyTownPiece, 0, 0, 0, "buy the ring"}},
    {"the ring now sits on the stall", {Ask::kReadOn, 0, 0, 0, "end the lesson"}},
};

// Runs of white space become one space, and those at either end are dropped, so a line break
// within a note does not hide a phrase: " Click\n HER " gives "click her".
std::string Lowered(const std::string& text) {
    std::string lowered;
    bool space = false;
    for (const char c : text) {
        if (std::isspace(static_cast<unsigned char>(c))) {
            space = !lowered.empty();
            continue;
        }
        // The space is written only when another character follows, which is what drops it at the
        // end.
        if (space) lowered += ' ';
        space = false;
        lowered += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    }
    return lowered;
}

// Drawn: the node and every node above it are shown.
bool Shown(const KEntityDisplay& node) {
    // A node can be visible itself while a parent is hidden, so its own flag is not enough.
    for (const KEntityDisplay* at = &node; at; at = at->GetParent().get())
        if (!at->IsVisible()) return false;
    return true;
}

// Calls `visit` for every shown node below `node`, in drawing order; a node for which it answers
// false is not entered.
template <typename Visit> void EachShown(const KEntityDisplay& node, const Visit& visit) {
    // `node` itself is neither tested nor visited. A hidden child takes everything below it out of
    // the walk.
    if (!node.GetChildren()) return;
    for (const auto& [layer, child] : *node.GetChildren())
        if (child && child->IsVisible() && visit(*child)) EachShown(*child, visit);
}

// The pieces are joined with nothing between them, unlike the words of a note: "Con" and "tinue"
// read "Continue".
std::string LabelOf(const KButton& button) {
    std::string label;
    EachShown(button, [&label](KEntityDisplay& child) {
        if (const auto* text = dynamic_cast<const KGameTextSprite*>(&child)) label += text->GetText().CStr();
        return true;
    });
    return label;
}

// An empty target gives the blank Move, so callers may pass on an aim that found nothing and
// simply wait for a later call.
Move Click(Aim target, const std::string& what) {
    Move move;
    if (target.Empty()) return move;
    move.kind = Move::kClick;
    move.target = std::move(target);
    move.what = what;
    return move;
}

// A drag needs both ends: if either is missing the Move stays blank.
Move Drag(Aim from, Aim to, const std::string& what) {
    Move move;
    if (from.Empty() || to.Empty()) return move;
    move.kind = Move::kDrag;
    move.target = std::move(from);
    move.drop = std::move(to);
    move.what = what;
    return move;
}

// What the lesson's moves look at on the floor.
struct Floor {
    KStage& stage;
    // These three are borrowed from the stage and may be null. The methods below use them without
    // a test, so Ready has to answer true first.
    KMap* map = nullptr;
    KPlayerMarla* player = nullptr;
    KCustomerHandler* customers = nullptr;

    explicit Floor(KStage& level) : stage(level), map(level.GetMap().get()) {
        if (auto* handler = dynamic_cast<KPlayerHandler*>(level.GetPlayerHandler().get()))
            player = handler->GetPlayer().get();
        customers = dynamic_cast<KCustomerHandler*>(level.GetCustomerHandler().get());
    }
    bool Ready() const { return map && player && customers; }
    // An empty queue does not suffice: she must also be in her idle state with her hands not busy.
    // Without a handler or a queue the answer is false, which makes Do wait.
    bool Idle() const {
        auto* handler = dynamic_cast<KPlayerHandler*>(stage.GetPlayerHandler().get());
        const std::shared_ptr<KActionsQueue> queue = handler ? handler->GetActionsQueue() : nullptr;
        return queue && queue->GetCount() == 0 && player->GetMainState() == KPlayerMarla::kIdle &&
               !player->IsHandsBusy();
    }

    std::vector<Customer> People() const {
        std::vector<Customer> people;
        for (const std::shared_ptr<KMapObject>& object : map->GetMapObjects(KMapObject::kTypeCustomer, -1))
            if (Customer customer = std::dynamic_pointer_cast<KCustomer>(object)) people.push_back(customer);
        return people;
    }
    // Disabled tables are left out here, so neither the search for a chair nor the one for a bag
    // considers them.
    std::vector<std::shared_ptr<KTable>> Tables() const {
        std::vector<std::shared_ptr<KTable>> tables;
        for (const std::shared_ptr<KMapObject>& object : map->GetMapObjects(KMapObject::kTypeTable, -1))
            if (auto table = std::dynamic_pointer_cast<KTable>(object); table && !table->IsDisabled())
                tables.push_back(table);
        return tables;
    }
    // A negative subtype accepts any: Held(kRequestBag) finds whichever bag she has,
    // Held(kRequestJewel, 2) only a jewel of subtype 2. Item types are compared with the request
    // kinds, and the first matching hand wins.
    std::shared_ptr<KCarryingItem> Held(int type, int subtype = -1) const {
        for (int hand = 0; hand < 2; ++hand) {
            const std::shared_ptr<KCarryingItem>& item = player->GetHand(hand);
            if (item && item->GetType() == type && (subtype < 0 || item->GetSubtype() == subtype))
                return item;
        }
        return nullptr;
    }
    std::shared_ptr<KTobin> Tobinn() const {
        return std::dynamic_pointer_cast<KTobin>(map->GetMapObject(KMapObject::kTypeAssistant, -1));
    }
    // The assistant is seen by his figure, not by the balloon or the glow beside him.
    Aim Assistant() const {
        const std::shared_ptr<KTobin> assistant = Tobinn();
        return assistant ? Aim::At(assistant->GetAnimation()) : Aim();
    }
    // A customer in no group gets 0, which matches none of the sizes the lessons ask for.
    size_t GroupSize(const Customer& customer) const {
        for (const KCustomerHandler::Group& group : customers->GetGroups())
            if (std::find(group.begin(), group.end(), customer) != group.end()) return group.size();
        return 0;
    }
};

// The kind of the first wanted item, or -1 when nothing is wanted. In that case `subtype` is left
// untouched, so the caller sets it beforehand.
int FrontWanted(KCustomer& customer, int* subtype = nullptr) {
    const std::vector<std::shared_ptr<KRequest>> wanted = customer.GetWantedItems();
    if (wanted.empty()) return -1;
    if (subtype) *subtype = wanted.front()->GetSubtype();
    return wanted.front()->GetKind();
}

// A customer is seen by her figure.
Aim Figure(KCustomer& customer) {
    return Aim::At(customer.GetLooks());
}

// A waiting group of that size whose sit request shows: one of its figures. With several such
// groups, `turn` says which: as a person tries another when the one she took would not come.
Customer WaitingMember(const Floor& floor, size_t size, int turn = 0) {
    // Being in the waiting state is not enough: the request in front must be the one for a seat,
    // and the group must have exactly the size asked for.
    std::vector<Customer> waiting;
    for (const Customer& customer : floor.People())
        if (customer->GetStateMachine()->GetCurrent() == KCustomer::kWaiting &&
            FrontWanted(*customer) == kRequestSeat && floor.GroupSize(customer) == size)
            waiting.push_back(customer);
    // One figure a group: the first of each.
    std::vector<Customer> groups;
    // With the pairs A, B and C, D waiting, B is dropped because it shares a group with A, and D
    // because of C, which leaves A and C.
    for (const Customer& customer : waiting) {
        bool known = false;
        for (const Customer& other : groups)
            for (const KCustomerHandler::Group& group : floor.customers->GetGroups())
                if (std::find(group.begin(), group.end(), customer) != group.end() &&
                    std::find(group.begin(), group.end(), other) != group.end())
                    known = true;
        if (!known) groups.push_back(customer);
    }
    // The turn may grow without limit: with two groups, turns 0, 1 and 2 give the first, the
    // second and the first again. The test for empty also keeps the remainder from dividing by
    // zero.
    return groups.empty() ? nullptr : groups[static_cast<size_t>(turn) % groups.size()];
}

// The first seated customer whose front request has a kind above 0. The -1 of one who wants
// nothing is passed over, and so is kind 0.
Customer SeatedAsking(const Floor& floor) {
    for (const Customer& customer : floor.People())
        if (customer->GetStateMachine()->GetCurrent() == KCustomer::kSeated && FrontWanted(*customer) > 0)
            return customer;
    return nullptr;
}

// A bag left behind keeps its chair taken until it is picked up. The image is required because it
// is what the drag is dropped on.
bool FreeChair(KChair& chair) {
    return !chair.IsOccupied() && !chair.HasBag() && chair.GetChairImage();
}

// The first free chair of a table that seats `size` and has at least `chairs` chairs (0: the table
// with the fewest chairs that seats them).
std::shared_ptr<KChair> ChairFor(const Floor& floor, size_t size, int chairs) {
    // Take a group of two and tables of 4, 2 and 3 chairs, all free. With `chairs` 0 the table of
    // 4 is taken first, the one of 2 replaces it, and the one of 3 is passed over as no smaller.
    // With `chairs` 3 the table of 4 is the answer at once.
    std::shared_ptr<KChair> best;
    int bestChairs = 0;
    for (const std::shared_ptr<KTable>& table : floor.Tables()) {
        const int count = static_cast<int>(table->GetChairs().size());
        // The seats are counted for the whole group, although only one chair is returned: the
        // others need places at the same table.
        if (table->GetFreeSeats() < static_cast<int>(size) || count < chairs) continue;
        if (chairs == 0 && best && count >= bestChairs) continue;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs())
            if (FreeChair(*chair)) {
                best = chair;
                bestChairs = count;
                break;
            }
        // With a minimum the first fitting table will do. Without one the loop goes on, as a
        // smaller table may still come.
        if (best && chairs > 0) break;
    }
    return best;
}

// A free chair, cushioned or plain as asked, of a table with room for `size`.
std::shared_ptr<KChair> ChairByCushion(const Floor& floor, size_t size, bool cushioned) {
    // An upgrade level above 0 is what makes a chair cushioned. As in ChairFor, the table must
    // have room for the whole group, not just for the one who is dragged.
    for (const std::shared_ptr<KTable>& table : floor.Tables()) {
        if (table->GetFreeSeats() < static_cast<int>(size)) continue;
        for (const std::shared_ptr<KChair>& chair : table->GetChairs())
            if (FreeChair(*chair) && (chair->GetUpgradeLevel() > 0) == cushioned) return chair;
    }
    return nullptr;
}

// Null while there is no game or its shop is not a KDynamicShop. Do then waits, while Confirm
// counts it as a missing upgrade bar.
KDynamicShop* Shop() {
    KGameMain* main = DriverWindows::GameMain();
    return main ? dynamic_cast<KDynamicShop*>(main->GetDynamicShop().get()) : nullptr;
}

// The left button of a yes-or-no question: its yes.
std::shared_ptr<KButton> YesOf(const KEntityDisplay& question) {
    // The buttons are told apart by place, not by label: of two at x 300 and x 500 the one at 300
    // is returned. Only direct children are looked at, and with no visible button among them the
    // result is null.
    std::shared_ptr<KButton> yes;
    if (!question.GetChildren()) return yes;
    for (const auto& [layer, child] : *question.GetChildren())
        if (const auto button = std::dynamic_pointer_cast<KButton>(child))
            if (button->IsVisible() && (!yes || button->GetWorldPosition().x < yes->GetWorldPosition().x))
                yes = button;
    return yes;
}

// The process id in the default name keeps runs at the same time from writing over each other's
// frame.
std::string FaultFramePath() {
    if (const char* path = std::getenv("TS_LESSON_FAULT_FRAME")) return path;
    return (std::filesystem::temp_directory_path() / ("lesson-fault-" + std::to_string(getpid()) + ".png"))
        .string();
}
} // namespace

// No value means that no phrase fits, which Watch reports as a fault.
std::optional<LessonReader::Meaning> LessonReader::Understand(const std::string& words) {
    const std::string read = Lowered(words);
    for (const Entry& entry : kMeanings)
        if (read.find(entry.phrase) != std::string::npos) return entry.meaning;
    return std::nullopt;
}

std::vector<KEntityDisplay*> LessonReader::TextsOn(const KEntityDisplay& note) {
    std::vector<KEntityDisplay*> texts;
    EachShown(note, [&texts](KEntityDisplay& child) {
        // Buttons are not entered, so a label such as "Skip" does not become part of the note's
        // words.
        if (dynamic_cast<KButton*>(&child)) return false;
        if (auto* text = dynamic_cast<KGameTextSprite*>(&child); text && !text->GetText().IsEmpty())
            texts.push_back(text);
        return true;
    });
    return texts;
}

std::string LessonReader::WordsOn(const KEntityDisplay& note) {
    std::string words;
    // The cast holds because TextsOn collects nothing but KGameTextSprite nodes.
    for (KEntityDisplay* piece : TextsOn(note))
        words +=
            (words.empty() ? "" : " ") + std::string(static_cast<KGameTextSprite*>(piece)->GetText().CStr());
    return words;
}

// The whole label has to match, though not its letter case or spacing: "SKIP" is found for "Skip",
// "Skip all" is not. The result is null when no shown button reads so.
std::shared_ptr<KButton> LessonReader::ButtonReading(const KEntityDisplay& where, const std::string& label) {
    std::shared_ptr<KButton> found;
    EachShown(where, [&](KEntityDisplay& child) {
        auto* button = dynamic_cast<KButton*>(&child);
        // Once a button is found no further node is entered, and the first match is kept.
        if (!button) return !found;
        if (!found && Lowered(LabelOf(*button)) == Lowered(label))
            found = std::static_pointer_cast<KButton>(button->GetSharedThis());
        return false;
    });
    return found;
}

// The frame is written first, so that the message can name it. From then on m_failed makes Watch
// and Confirm answer false, which stops Follow's moves.
void LessonReader::Fault(const std::string& what, PlayerEye& eye) {
    const std::string frame = FaultFramePath();
    eye.WriteMarked(frame, {});
    ScriptedUser::Say("FAULT: " + what + " (the frame is in " + frame + ")");
    m_failed = true;
}

bool LessonReader::Watch(const std::string& words, uint32_t milliseconds, PlayerEye& eye) {
    if (m_failed) return false;
    // New words restart the clock. They are looked up at once, so a text without an entry fails on
    // its first call rather than after the patience has run out.
    if (words != m_words) {
        m_words = words;
        m_since = milliseconds;
        if (m_tell)
            ScriptedUser::Say("  " + std::to_string(milliseconds) + " ms: the note reads \"" + words + "\"");
        if (!Understand(words)) {
            Fault("no move is known for the note's words \"" + words + "\"", eye);
            return false;
        }
        return true;
    }
    // The same words have stood for longer than kPatience, which is in milliseconds. Since a
    // lesson's step ends by changing the note, its move has had no effect or could not be made.
    if (milliseconds - m_since > kPatience) {
        Fault("the note has read \"" + words + "\" for " + std::to_string(kPatience / 1000) +
                  " s: its step does not move on",
              eye);
        return false;
    }
    return true;
}

// Only two claims are checked against the scene. Other notes leave `missing` empty and pass. A
// claim that does not hold is a fault, not something to wait for.
bool LessonReader::Confirm(const std::string& words, KStage& stage, PlayerEye& eye) {
    const std::optional<Meaning> meaning = Understand(words);
    if (m_failed || !meaning) return false;
    std::string missing;
    if (meaning->claim == Claim::kThiefRanOffEmptyHanded) {
        // He ran off: he is out of sight now, and no jewel went with him on the way.
        const std::shared_ptr<KDisaster>& disaster = stage.GetDisaster();
        const std::shared_ptr<KGameAnimatedSprite> thief = disaster ? disaster->GetThief() : nullptr;
        // Uses what Follow remembered on earlier calls, because a look at the shop now cannot tell
        // what the thief had on the way out.
        if (m_theftSeen)
            missing = "the thief was seen with a jewel";
        else if (thief && eye.Look(*thief).Seen())
            missing = "the thief is still seen in the shop";
    } else if (meaning->claim == Claim::kUpgradesInBar) {
        KDynamicShop* shop = Shop();
        if (!shop || shop->GetBarEntries().empty()) {
            missing = "the bar holds no upgrade";
        } else {
            // Each entry of the bar needs an icon that the eye really sees. The first one lacking
            // is named in the fault.
            for (const std::shared_ptr<KItemUpgrade>& entry : shop->GetBarEntries()) {
                const std::shared_ptr<KGameSprite> icon = shop->GetBarIcon(entry->GetName());
                if (!icon || !eye.Look(*icon).Seen()) {
                    missing = "the bar's " + std::string(entry->GetName().CStr()) + " is not seen";
                    break;
                }
            }
        }
    }
    if (missing.empty()) return true;
    Fault("the note reads \"" + words + "\" but " + missing, eye);
    return false;
}

std::optional<Move> LessonReader::Follow(KStage& stage, PlayerEye& eye, uint32_t milliseconds) {
    const std::shared_ptr<KLevelStepTutorial>& lesson = stage.GetTutorial();
    const std::shared_ptr<KEntityDisplay> note = lesson ? lesson->GetPopup() : nullptr;
    const std::shared_ptr<KTutorial> entity = KTutorial::PeekInstance();
    // A theft is remembered for a note that may later say how the thief left.
    if (const std::shared_ptr<KDisaster>& disaster = stage.GetDisaster();
        disaster && disaster->GetStolenJewel())
        m_theftSeen = true;
    // A missing or hidden note reads as no words, the same as a note without text.
    std::string words = note && Shown(*note) ? WordsOn(*note) : std::string();
    // New words count once the eye sees them drawn (a note under the shop is not read).
    if (!words.empty() && words != m_seen) {
        // The look is needed only until it succeeds for these words: m_seen lets later calls with
        // the same text pass without it.
        if (eye.Look(TextsOn(*note)).Seen())
            m_seen = words;
        else
            words.clear();
    }
    if (words.empty()) {
        Unwatch();
        // A gap without a note may just lie between two notes. The lesson counts as over only when
        // kOverAfter has passed since the last "Continue" and no "Skip" is shown. Zero in
        // m_continuedAt means that no end is awaited, which is why a "Continue" at time 0 is
        // stored as 1.
        if (m_continuedAt && milliseconds - m_continuedAt >= kOverAfter &&
            !(entity && ButtonReading(*entity, "Skip"))) {
            ScriptedUser::Say("  " + std::to_string(milliseconds) + " ms: the lesson is over");
            m_continuedAt = 0;
            m_over = true;
        }
        return std::nullopt;
    }
    // Another note after a "Continue": the lesson goes on.
    if (words != m_words) m_continuedAt = 0;
    // A blank Move rather than no value: the note is still up, but there is nothing more to do
    // about it.
    if (!Watch(words, milliseconds, eye)) return Move();
    if (words != m_confirmed) {
        // Set before the check, so each new text is confirmed once. A failed check is not lost by
        // this, as Watch refuses every later call.
        m_confirmed = words;
        if (!Confirm(words, stage, eye)) return Move();
    }
    // Skipping comes before the reading time, so it does not wait for it. The note's own button is
    // preferred to the one of the tutorial entity.
    if (m_skip) {
        std::shared_ptr<KButton> skip = ButtonReading(*note, "Skip");
        if (!skip && entity) skip = ButtonReading(*entity, "Skip");
        return Click(Aim::At(skip), "skip the lesson");
    }
    // A slow reader takes her time before she acts.
    if (!Read(milliseconds)) return Move();
    // Cleared first because Do sets it only for a move that may end the lesson: a "Continue" or
    // the Yes that closes the shop.
    m_continuing = false;
    // Understand surely has a value here: Watch lets no text through that has no entry.
    Move move = Do(*Understand(words), stage, *note);
    // After a "Continue" the lesson's end is looked for.
    if (move.kind != Move::kNone && m_continuing) m_continuedAt = std::max<uint32_t>(milliseconds, 1);
    return move;
}

// Chooses one move from what can be seen at this moment and keeps no plan. An ask of several
// steps, such as fetching and then handing over, comes about because each call looks again at what
// is held and shown. When the next step is not possible yet the Move is blank.
Move LessonReader::Do(const Meaning& meaning, KStage& stage, const KEntityDisplay& note) {
    const std::string says = meaning.does + " as the note says";
    if (meaning.ask == Ask::kReadOn) {
        for (const std::string label : {"Tutorial", "Continue"})
            if (const std::shared_ptr<KButton> button = ButtonReading(note, label)) {
                // "Tutorial" starts a lesson and so does not set the flag. After "Continue" there
                // may be no further note.
                m_continuing = label == "Continue";
                return Click(Aim::At(button), meaning.does + " with " + label + " as the note says");
            }
        return Move();
    }
    // The shop's asks are dealt with before the floor is looked at, so they depend neither on
    // Ready nor on the shopkeeper being idle.
    if (meaning.ask == Ask::kBuyItem || meaning.ask == Ask::kCloseShop) {
        KDynamicShop* shop = Shop();
        if (!shop) return Move();
        if (meaning.ask == Ask::kBuyItem) {
            const std::shared_ptr<KItemUpgradeButton> icon = shop->GetIcon(meaning.item);
            return icon && Shown(*icon) ? Click(Aim::At(icon), says) : Move();
        }
        // Closing takes two moves on separate calls: Done, then Yes. The question is looked for
        // first, or Done would be pressed again while it is still shown behind it.
        if (const std::shared_ptr<KEntityDisplay>& question = shop->GetConfirmPopup()) {
            // The shop's lesson ends as the shop opens.
            m_continuing = true;
            return Click(Aim::At(YesOf(*question)), "answer Yes to " + says);
        }
        const std::shared_ptr<KButton>& done = shop->GetDoneButton();
        return done && Shown(*done) ? Click(Aim::At(done), "press Done to " + says) : Move();
    }
    const Floor floor(stage);
    if (!floor.Ready()) return Move();
    // A click on the floor sends the shopkeeper: the next waits until she is done.
    if (meaning.ask != Ask::kSeat && meaning.ask != Ask::kSeatOnCushion && !floor.Idle()) return Move();
    switch (meaning.ask) {
    case Ask::kSeat: {
        const Customer customer = WaitingMember(floor, static_cast<size_t>(meaning.group));
        // `chairs` is a minimum here: 3 keeps a single customer away from a smaller table, 0 takes
        // the smallest that fits.
        const std::shared_ptr<KChair> chair =
            customer ? ChairFor(floor, static_cast<size_t>(meaning.group), meaning.chairs) : nullptr;
        return chair ? Drag(Figure(*customer), Aim::At(chair->GetChairImage()), says) : Move();
    }
    case Ask::kSeatOnCushion: {
        // A pair the lesson does not let go (a drag of it does nothing) is not tried twice in a row.
        const Customer customer = WaitingMember(floor, static_cast<size_t>(meaning.group), m_seatTries++);
        if (!customer) return Move();
        // Asked to, the first try puts the one held on a plain chair, as a new player might.
        const bool stray = m_wrongSeatOnce && !m_strayed;
        // A stray asks for a plain chair, every other try for a cushioned one.
        const std::shared_ptr<KChair> chair =
            ChairByCushion(floor, static_cast<size_t>(meaning.group), !stray);
        if (!chair) return Move();
        // Marked only when a chair was found: with no plain chair free the stray remains due for
        // the next call.
        m_strayed = m_strayed || stray;
        return Drag(Figure(*customer), Aim::At(chair->GetChairImage()),
                    stray ? "seat the pair with the one held on a plain chair, against the note" : says);
    }
    case Ask::kClickSeated: {
        // Taking the order, handing over and taking the money are all this one click. Her request
        // only has to be showing.
        const Customer customer = SeatedAsking(floor);
        return customer ? Click(Figure(*customer), says) : Move();
    }
    case Ask::kFetchAskedJewel: {
        const Customer customer = SeatedAsking(floor);
        int jewel = -1;
        if (!customer || FrontWanted(*customer, &jewel) != kRequestJewel) return Move();
        // The second half of the errand is tested first. Once the jewel is in a hand the click
        // goes to her, otherwise another would be fetched.
        if (floor.Held(kRequestJewel, jewel))
            return Click(Figure(*customer), "hand it over as the note says");
        // With both hands full a click on a showcase could bring nothing, so no move is made.
        if (floor.player->CountFreeHands() == 0) return Move();
        for (const std::shared_ptr<KMapObject>& object :
             floor.map->GetMapObjects(KMapObject::kTypeCabinet, -1)) {
            const auto cabinet = std::dynamic_pointer_cast<KCabinet>(object);
            // The showcase's number has to equal the jewel's subtype: for jewel 2 only showcase 2
            // will do, while a negative subtype takes any. It must also have a filled stand and
            // not be busy.
            if (cabinet && (jewel < 0 || cabinet->GetNumber() == jewel) &&
                cabinet->GetLastFilledStand() >= 0 && !cabinet->IsBusy())
                return Click(Aim::At(cabinet), says);
        }
        return Move();
    }
    case Ask::kBagToAssistant: {
        // A bag in hand goes to the assistant before another is looked for. Without one, the first
        // bag on an empty chair is picked up, and a later call brings it over.
        if (floor.Held(kRequestBag))
            return Click(floor.Assistant(), "hand the bag to Tobinn as the note says");
        for (const std::shared_ptr<KTable>& table : floor.Tables())
            for (const std::shared_ptr<KChair>& chair : table->GetChairs())
                if (chair->HasBag() && !chair->IsOccupied())
                    return Click(Aim::At(chair->FindChild("mybag", -1)), "pick her bag up as the note says");
        return Move();
    }
    case Ask::kFetchKeys: {
        // He has them once their balloon shows over him.
        const std::shared_ptr<KTobin> assistant = floor.Tobinn();
        // With the keys already in hand nothing is clicked, which leaves the call blank until the
        // note changes.
        if (!assistant || !assistant->IsDisasterBalloonVisible() || floor.Held(kRequestKeys)) return Move();
        return Click(floor.Assistant(), says);
    }
    case Ask::kLockThiefCabinet: {
        // Both are needed: a showcase under attack and the keys in hand. Until then the Move is
        // blank.
        const std::shared_ptr<KMapObject> attacked = stage.GetAttackedCabinet();
        return attacked && floor.Held(kRequestKeys) ? Click(Aim::At(attacked), says) : Move();
    }
    // Asks without a case here, such as kWait, make no move: the note is left to change by itself.
    default:
        return Move();
    }
}
