/*
 * Creates the player character and her action queue, then forwards the level's calls to her. Until
 * CreatePlayer has run there is no character: commands do nothing, and questions get the answer of
 * someone with empty hands.
 */
#include "game/people/KPlayerHandler.h"

#include "game/floor/KMap.h"
#include "game/floor/RequestKind.h"
#include "game/level/KStage.h"
#include "game/people/KActionsQueue.h"
#include "game/people/KPlayerMarla.h"
#include "game/progress/Venue.h"

namespace TS50 {

KPlayerHandler::KPlayerHandler(std::weak_ptr<KStage> stage) : KLevelPlayer(std::move(stage)) {}

KPlayerHandler::~KPlayerHandler() = default;

void KPlayerHandler::CreatePlayer() {
    const std::shared_ptr<KStage> stage = GetStage();
    m_player = std::make_shared<KPlayerMarla>(stage);
    // The static cast holds because this object is itself a KPlayerHandler; the pointer lets the
    // character call back to her handler.
    m_player->SetHandler(std::static_pointer_cast<KPlayerHandler>(KEntityDisplay::GetSharedThis()));
    // With no stage, level 1 decides the venue, so the draw spec below still gets a name. With no
    // stage or no map she is set up all the same, but joins no floor.
    const int venue = VenueOfLevel(stage ? stage->GetLevelNumber() : 1);
    if (const std::shared_ptr<KMap> map = stage ? stage->GetMap() : nullptr)
        map->AddChild(m_player, venue == kVelvetParlour ? kFirstVenueLayer : kOtherVenuesLayer);
    m_player->ApplyDrawSpec(str::Printf("marla%d", venue));
    m_player->CreateVisuals();
    // A walking speed that is not above zero counts as not set, and the default takes its place.
    m_player->SetBaseSpeed(GetWalkingSpeed() > 0.0f ? GetWalkingSpeed() : kDefaultWalkingSpeed);
    // GetActionsQueue returns null up to here, so nothing called on the character above can rely
    // on the queue.
    m_queue = std::make_shared<KActionsQueue>();
    AddChild(m_queue, 0);
}

void KPlayerHandler::SetWalkingSpeed(float speed) {
    // The base class gets the speed even when there is no character yet; CreatePlayer asks
    // GetWalkingSpeed for it later.
    KLevelPlayer::SetWalkingSpeed(speed);
    if (!m_player) return;
    m_player->SetBaseSpeed(speed);
    // The level sets the speed once its files are read.
    m_player->ReadLevelSettings();
}

void KPlayerHandler::AddAction(bool adjustMark, const TVec2& stand, const std::shared_ptr<KMapObject>& target,
                               const TVec2& markOffset) {
    // The click goes to the character, not straight into m_queue; without her it is dropped.
    if (m_player) m_player->AddAction(adjustMark, stand, target, markOffset);
}

std::shared_ptr<KEntityDisplay> KPlayerHandler::GetPlayerEntity() const {
    return m_player;
}

bool KPlayerHandler::HoldsBag() const {
    return m_player && m_player->CountCarried(kRequestBag) > 0;
}

std::shared_ptr<KEntityInput> KPlayerHandler::GetCharacter() const {
    return m_player;
}

bool KPlayerHandler::HitTestCharacter(int x, int y) const {
    return m_player && m_player->HitTest(x, y);
}

void KPlayerHandler::ShowUpgradeHighlight() {
    if (m_player) m_player->ShowUpgradeHighlight();
}

void KPlayerHandler::HideUpgradeHighlight() {
    if (m_player) m_player->HideUpgradeHighlight();
}

bool KPlayerHandler::HoldsItemOfType(int type) const {
    return m_player && m_player->CountCarried(type) > 0;
}

int KPlayerHandler::CountFreeHands() const {
    // With no character all of kHands count as free, which agrees with HoldsItemOfType and
    // HoldsBag answering false.
    return m_player ? m_player->CountFreeHands() : KPlayerMarla::kHands;
}

void KPlayerHandler::SetSkipTake(bool skip) {
    if (m_player) m_player->SetSkipTake(skip);
}

void KPlayerHandler::ReserveRequest(int key, int value) {
    if (m_player) m_player->ReserveRequest(key, value);
}

void KPlayerHandler::ReleaseReservation(int key, int value) {
    if (m_player) m_player->ReleaseReservation(key, value);
}

void KPlayerHandler::DropKeys() {
    if (m_player) m_player->DropKeys();
}

bool KPlayerHandler::PutInHand(const std::shared_ptr<KCarryingItem>& item) {
    // False also when there is no character, so the caller must not take the item as handed over.
    return m_player && m_player->PutInHand(item);
}

} // namespace TS50
