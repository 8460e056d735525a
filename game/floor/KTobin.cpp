/*
 * Sets the character up on the floor and handles what passes between him and the player. The
 * constructor takes the map, the venue and the hit box from the stage, and CreateGraphics then
 * builds the sprites. After that the balloon's visibility works as a switch:
 * SetDisasterBalloonVisible sets it, and TakeItem reads it to choose what is handed out.
 * GetWantedItems and TakeItem also advance the tutorial when its current step is the one waiting
 * for them.
 */
#include "game/floor/KTobin.h"

#include "core/render/TDrawState.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "game/assets/GameSounds.h"
#include "game/floor/FloorPixels.h"
#include "game/floor/KCabinet.h"
#include "game/floor/KCarryingItem.h"
#include "game/floor/KFloorPlayer.h"
#include "game/floor/KFloorStage.h"
#include "game/floor/KFloorTutorial.h"
#include "game/floor/KMap.h"
#include "game/floor/RequestKind.h"
#include "game/floor/ScoreKind.h"
#include "game/framework/CursorKind.h"
#include "game/progress/KGameGlobal.h"
#include "game/progress/KShopDrag.h"
#include "game/progress/Venue.h"
#include "game/sprites/FxCreation.h"
#include "game/sprites/KFxSprite.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <cmath>

namespace TS50 {

namespace {

constexpr int kAnimationLayer = -50;
const TVec2 kScoreOffset(90, 0);

bool StepIs(const std::shared_ptr<KFloorTutorial>& tutorial, const char* id) {
    return tutorial && tutorial->IsActive() && tutorial->GetCurrentStepId() == str(id);
}

} // namespace

// The stage has to be set before Venue() is called, which reads the level number from it; without
// a stage the hit box would be that of level 0's venue.
KTobin::KTobin(const TVec2& position, std::weak_ptr<KFloorStage> stage) {
    SetPosition(position);
    SetStage(stage);
    if (const std::shared_ptr<KFloorStage> level = stage.lock()) SetMap(level->GetFloor());
    SetType(kTypeAssistant);
    SetKindName("tobin");
    const int venue = Venue();
    m_hitX1 = GlobalInt(str::Printf("v%d_tobin_hit_x1", venue));
    m_hitY1 = GlobalInt(str::Printf("v%d_tobin_hit_y1", venue));
    m_hitX2 = GlobalInt(str::Printf("v%d_tobin_hit_x2", venue));
    m_hitY2 = GlobalInt(str::Printf("v%d_tobin_hit_y2", venue));
}

KTobin::~KTobin() = default;

int KTobin::Venue() const {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    return VenueOfLevel(stage ? stage->GetLevelNumber() : 0);
}

void KTobin::CreateGraphics() {
    // The constructor took the map if the stage was alive. The parent is the second source and
    // helps only if he has already been added to the map.
    if (!GetMap()) SetMap(std::dynamic_pointer_cast<KMap>(GetParent()));
    const int venue = Venue();
    m_king = venue == kPalaceHall;
    m_animation =
        CreateAnimatedSprite(str::Printf("animations/filmstrip/tobin/%stobin.xml", m_king ? "king/" : ""));

    m_highlight = CreateSprite("animations/filmstrip/tobin/tobin_hl");
    if (m_highlight) {
        AddChild(m_highlight, 0);
        m_highlight->SetVisible(false);
        m_highlight->ApplyDrawSpec("hl_tobin");
    }

    // A picture without image holds the animation and is what the base shows and hit-tests.
    const std::shared_ptr<KGameSprite> image = CreateSprite(str());
    SetNormalSprite(image);
    if (m_animation) image->AddChild(m_animation, kAnimationLayer);
    AddChild(image, 0);
    TDrawState& state = image->GetDrawState();
    state.origin = TVec2(0, 0);
    state.flags = TDrawState::kOriginAtPivot;

    const std::shared_ptr<TAnimatedSprite> sprite = m_animation ? m_animation->GetAnimation() : nullptr;
    const std::shared_ptr<TAnimatedTexture> texture = sprite ? sprite->GetAnimatedTexture() : nullptr;
    if (texture && IsFootprintFromSprite())
        DeriveFootprint(static_cast<float>(texture->GetWidth()), static_cast<float>(texture->GetHeight()));
    ResetState();
    const TRect footprint = GetFootprint();
    // Only the top edge moves, by one pixel, and this comes after the derivation so that it
    // applies to a derived footprint too.
    SetFootprint(TRect(footprint.left, footprint.top + 1, footprint.right, footprint.bottom));

    m_balloon = CreateSprite("elements/request/disaster/reqballoon");
    const std::shared_ptr<KMap> map = GetMap();
    // Without a balloon IsDisasterBalloonVisible stays false, so TakeItem never gives the keys.
    if (!m_balloon) return;
    m_balloonHighlight = CreateSprite("elements/request/disaster/reqballoonhl");
    if (m_balloonHighlight) m_balloon->AddChild(m_balloonHighlight, 0);
    if (const std::shared_ptr<KGameSprite> icon = CreateSprite("elements/request/disaster/reqmarla")) {
        m_balloon->AddChild(icon, 0);
        icon->ApplyDrawSpec("req_keys_disaster");
    }
    // The balloon is a child of the map and not of him, so it is placed by the venue's own draw
    // spec and does not follow his position.
    if (map) map->AddChild(m_balloon, kBalloonLayer);
    m_balloon->ApplyDrawSpec(str::Printf("disaster_bubble_%d", venue));
    m_balloon->SetVisible(false);
}

void KTobin::SetHighlightVisible(bool on) {
    if (m_highlight) m_highlight->SetVisible(on);
}

bool KTobin::IsHighlightVisible() const {
    return m_highlight && m_highlight->IsVisible();
}

// Looks at cabinets of any subtype and stops at the first with an empty stand.
bool KTobin::HasCabinetWithEmptyStand() const {
    const std::shared_ptr<KMap> map = GetMap();
    if (!map) return false;
    for (const std::shared_ptr<KMapObject>& object : map->GetMapObjects(kTypeCabinet, kAnySubtype))
        if (const auto cabinet = std::dynamic_pointer_cast<KCabinet>(object);
            cabinet && cabinet->HasEmptyStand())
            return true;
    return false;
}

void KTobin::SetDisasterBalloonVisible(bool on) {
    if (m_balloon) m_balloon->SetVisible(on);
}

bool KTobin::IsDisasterBalloonVisible() const {
    return m_balloon && m_balloon->IsVisible();
}

// Moving him shifts the left and top edges only. With x1 at -20, x2 at 380 and his own x at 300,
// the box runs from 280 up to but not including 380.
bool KTobin::HitTest(int x, int y) {
    if (!IsEnabled()) return false;
    const TVec2 at = GetPosition();
    const int left = TruncPixel(static_cast<float>(m_hitX1) + at.x);
    const int top = TruncPixel(static_cast<float>(m_hitY1) + at.y);
    return left <= x && x < m_hitX2 && top <= y && y < m_hitY2;
}

bool KTobin::OnMouseMove(int x, int y) {
    if (!HitTest(x, y)) return false;
    gCursorKind = kCursorOver;
    // During a shop drag the move is reported as taken and OnMouseOver is not called; otherwise
    // the answer is false even though he is under the cursor.
    if (KShopDrag::GetDraggedItem() != KShopDrag::kNothing) {
        gCursorKind = kCursorNormal;
        return true;
    }
    OnMouseOver();
    return false;
}

// The list comes unchanged from the base class. The animation, the highlight and the tutorial step
// are side effects of asking, so an additional call can change what the player sees.
std::vector<std::shared_ptr<KRequest>> KTobin::GetWantedItems() {
    const std::shared_ptr<KFloorStage> stage = GetStage();
    const std::shared_ptr<KFloorPlayer> player = stage ? stage->GetFloorPlayer() : nullptr;
    if (Venue() != kPalaceHall && player && player->CountFreeHands() <= 1 && m_animation)
        m_animation->PlayAnimation("clean");
    SetHighlightVisible(false);
    const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
    if (StepIs(tutorial, "click_bag")) tutorial->AdvanceStep();
    return KMapObject::GetWantedItems();
}

// The request is not looked at and the answer is true on every path: a bag is taken and scored
// even when its effect cannot be created.
bool KTobin::GiveItem(const std::shared_ptr<KRequest>&, bool last) {
    if (const std::shared_ptr<KFloorStage> stage = GetStage())
        stage->AddActionScore(kScoreBagOfJewels, 0, str(), last, 0, GetPosition() + kScoreOffset);
    PlaySound("audio/sfx/bag_to_tobin", false);
    std::shared_ptr<KFxSprite> effect =
        CreateFxSprite("animations/fluidfx/tobin/tobinbag.lua", true, TVec2(0, 0));
    // Replaced by the next bag but not cleared on removal, so it can still hold an effect that has
    // left the floor.
    m_bagEffect = effect;
    if (!effect) return true;
    AddChild(effect, 0);
    effect->ApplyDrawSpec("fx_tobin");
    // Each effect goes 3 s after its own start, even when a later one has replaced it here.
    std::weak_ptr<KFxSprite> weakEffect = effect;
    AddMessage(
        1, str(),
        [this, weakEffect] {
            if (const std::shared_ptr<KFxSprite> done = weakEffect.lock()) RemoveChild(done);
        },
        kBagEffectTime);
    return true;
}

// The balloon is tested first, so in the palace hall the keys win over a delivery while it shows.
// Null means he has nothing to give.
std::shared_ptr<KCarryingItem> KTobin::TakeItem() {
    if (IsDisasterBalloonVisible()) {
        std::shared_ptr<KGameSprite> picture = CreateSprite("elements/playermarla/carryingitems/keys");
        if (picture) picture->ApplyDrawSpec("pos_disaster_keys");
        const std::shared_ptr<KFloorStage> stage = GetStage();
        const std::shared_ptr<KFloorTutorial> tutorial = stage ? stage->GetFloorTutorial() : nullptr;
        if (StepIs(tutorial, "click_tobinn")) tutorial->AdvanceStep();
        return std::make_shared<KCarryingItem>(kRequestKeys, kAnySubtype, -1, std::move(picture));
    }
    if (Venue() == kPalaceHall && HasCabinetWithEmptyStand())
        return std::make_shared<KCarryingItem>(
            kRequestDelivery, kAnySubtype, -1,
            CreateSprite("elements/playermarla/carryingitems/elementsafe"));
    return nullptr;
}

} // namespace TS50
