#include "game/shell/GameCursor.h"

#include "core/base/TVec2.h"
#include "core/base/TVec3.h"
#include "core/render/TTexture.h"
#include "core/sprite/TSprite.h"
#include "core/system/TPlatform.h"
#include "core/system/TPrefsDB.h"
#include "game/assets/KGameLibrary.h"
#include "game/shell/TCustomCursor.h"
#include "game/shell/TSettings.h"

#include <array>
#include <memory>

namespace TS50 {

namespace {
struct CursorSlot {
    std::shared_ptr<TTexture> texture;
    int hotX = 0;
    int hotY = 0;
};

const char* const kCursorImages[] = {
    "cursors/cursorcustom",   "cursors/cursorover",      "cursors/cursordrag",
    "cursors/cursoroverdrag", "cursors/cursoronrelease", "cursors/cursorforbidden",
};

std::array<CursorSlot, kCursorSlotCount> gSlots;
std::shared_ptr<TSprite> gCursorSprite;
int gAppliedKind = -1;

bool SystemCursorChosen() {
    TSettings* settings = TSettings::Instance();
    return settings && settings->GetPrefs()->GetInt("setSystemCursor", 0, TPrefsDB::kCurrentUser) != 0;
}
} // namespace

void InitCursors() {
    ClearCursorSlots();
    if (SystemCursorChosen())
        UseSystemCursors();
    else
        LoadCustomCursors();
    gCursorKind = kCursorNormal;
}

void LoadCustomCursors() {
    // The library holds the images from its first load on: switching cursors decodes nothing.
    const std::shared_ptr<KGameLibrary> library = KGameLibrary::GetInstance();
    for (int kind = 0; kind < 6; ++kind)
        gSlots[kind] = CursorSlot{library->GetImage(kCursorImages[kind]), 0, 0};
    gCursorSprite = TSprite::Create(0);
}

void UseSystemCursors() {
    for (int kind = 0; kind < 6; ++kind)
        gSlots[kind] = CursorSlot{};
    gCursorSprite = TSprite::Create(0);
    // The hardware cursor was hidden while the game drew its own: show it, and stop drawing the
    // game's, or the player would see both or neither.
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->ShowCursor(true);
    if (TSettings* settings = TSettings::Instance())
        if (TCustomCursor* window = settings->GetCursorWindow()) window->SetSprite(TVec2(0, 0), nullptr);
}

void ClearCursorSlots() {
    for (CursorSlot& slot : gSlots)
        slot = CursorSlot{};
}

void ReleaseCursors() {
    gCursorSprite.reset();
    ClearCursorSlots();
    // As at program start, so that a new start applies its first kind.
    gCursorKind = -1;
    gAppliedKind = -1;
}

void UpdateCursor() {
    if (gCursorKind == gAppliedKind) return;
    if (TPlatform* platform = TPlatform::PeekInstance(); platform && !platform->IsAppForeground()) return;
    const int kind = gCursorKind;
    if (kind < 0 || kind >= kCursorSlotCount) return;
    const CursorSlot& slot = gSlots[kind];
    const TVec2 hotSpot(static_cast<float>(slot.hotX), static_cast<float>(slot.hotY));
    if (gCursorSprite) {
        gCursorSprite->SetTexture(slot.texture);
        gCursorSprite->GetDrawState().transform[2] = TVec3(hotSpot.x, hotSpot.y, 1.0f);
    }
    if (!SystemCursorChosen()) {
        TSettings* settings = TSettings::Instance();
        TCustomCursor* window = settings ? settings->GetCursorWindow() : nullptr;
        // Before the window exists nothing can show the kind: a later call applies it.
        if (!window) return;
        window->SetSprite(hotSpot, gCursorSprite);
        if (TPlatform* platform = TPlatform::PeekInstance()) platform->ShowCursor(false);
    }
    gAppliedKind = kind;
}

void SetCursorHotSpot(int kind, int x, int y) {
    if (kind < 0 || kind >= kCursorSlotCount) return;
    gSlots[kind].hotX = x;
    gSlots[kind].hotY = y;
}

void ShowGameCursor(bool shown) {
    TSettings* settings = TSettings::Instance();
    if (TCustomCursor* window = settings ? settings->GetCursorWindow() : nullptr) window->SetShown(shown);
    // The game's cursor hides the system's only once it has an image to show.
    const bool custom = !SystemCursorChosen() && gAppliedKind >= 0;
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->ShowCursor(!(shown && custom));
}

int GetAppliedCursorKind() {
    return gAppliedKind;
}

} // namespace TS50
