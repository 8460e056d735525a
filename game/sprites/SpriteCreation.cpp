/*
 * Looks names up in the asset library and wraps what it finds in new sprite entities. CreateSprite
 * tries a plain image first and then reads the name as a path into a sprite sheet; the sheet
 * functions fall back from a single frame to the sheet's whole layout. Every sheet sprite shares
 * the texture of its map, and the frame's draw state is what tells one from another. A missing
 * sheet gives an empty pointer, so callers must check the result before using it.
 */
#include "game/sprites/SpriteCreation.h"

#include "core/render/TDrawState.h"
#include "core/sprite/TAnimatedSprite.h"
#include "core/sprite/TAnimatedTexture.h"
#include "core/sprite/TSprite.h"
#include "game/assets/KGameAssetAnimation.h"
#include "game/assets/KGameAssetImage.h"
#include "game/assets/KGameAssetMap.h"
#include "game/assets/KGameLibrary.h"
#include "game/assets/KTextureMap.h"
#include "game/sprites/KGameAnimatedSprite.h"
#include "game/sprites/KGameSprite.h"

namespace TS50 {

namespace {

// Where sheet sprites start: sheets are laid out for a screen whose origin is its centre.
constexpr int kSheetX = -512;
constexpr int kSheetY = -384;

std::shared_ptr<KTextureMap> FindSheet(const str& name) {
    // An asset of another kind fails the cast and counts as no sheet, just like a missing one.
    auto asset = std::dynamic_pointer_cast<KGameAssetMap>(KGameLibrary::GetInstance()->GetAsset(name));
    return asset ? asset->GetTextureMap() : nullptr;
}

std::shared_ptr<KGameSprite> SheetSprite(const KTextureMap& map, const TDrawState& state) {
    auto sprite = std::make_shared<KGameSprite>();
    sprite->GetSprite()->SetTexture(map.GetTexture());
    // Writes into the engine sprite's own state; the entity's position is left for the caller to
    // set.
    sprite->GetDrawState().Assign(state);
    return sprite;
}

} // namespace

std::shared_ptr<KGameSprite> CreateSprite(const str& name) {
    auto sprite = std::make_shared<KGameSprite>();
    if (name.IsEmpty()) return sprite;
    auto image = std::dynamic_pointer_cast<KGameAssetImage>(KGameLibrary::GetInstance()->GetAsset(name));
    // An image asset that holds no picture is passed over too, and the name is then tried as a
    // sheet path.
    if (image && image->GetImage()) {
        sprite->GetSprite()->SetTexture(image->GetImage());
        return sprite;
    }
    return CreateSpriteFromSheet(name);
}

// For "ui/hud/coin" the first try is frame "coin" of sheet "ui/hud", the second frame "coin" of
// sheet "ui/hud/coin". The second is reached only when the first sheet does not exist, because a
// sheet that lacks the frame already answers with its whole layout. Without a slash the one name
// serves as both sheet and frame.
std::shared_ptr<KGameSprite> CreateSpriteFromSheet(const str& path) {
    const int slash = path.FindChar('/', str::kBackwards);
    const str sheet = slash >= 0 ? path.Substr(0, slash) : path;
    const str frame = slash >= 0 ? path.Substr(slash + 1) : path;
    if (std::shared_ptr<KGameSprite> sprite = CreateSpriteFromMapFrame(sheet, frame)) return sprite;
    return CreateSpriteFromMapFrame(path, frame);
}

std::shared_ptr<KGameSprite> CreateSpriteFromMapFrame(const str& sheet, const str& frame) {
    std::shared_ptr<KTextureMap> map = FindSheet(sheet);
    if (!map) return nullptr;
    // A misspelt frame therefore shows the full sheet and does not give an empty pointer.
    if (!map->HasFrame(frame)) return CreateSpriteFromMapLayout(sheet);
    std::shared_ptr<KGameSprite> sprite = SheetSprite(*map, map->GetFrameState(frame));
    sprite->SetPosition(kSheetX, kSheetY);
    return sprite;
}

std::shared_ptr<KGameSprite> CreateSpriteFromMapLayout(const str& sheet) {
    std::shared_ptr<KTextureMap> map = FindSheet(sheet);
    if (!map) return nullptr;
    // Only the group is placed at the sheet's origin; the frames hang below it and move with it. A
    // sheet without frames gives a group without children, not an empty pointer.
    auto group = std::make_shared<KGameSprite>();
    group->SetPosition(kSheetX, kSheetY);
    for (const TDrawState& state : map->GetAllFrameStates())
        group->AddChild(SheetSprite(*map, state), 0);
    return group;
}

std::shared_ptr<KGameSprite> CreateSpriteFromMap(const str& sheet, int index) {
    std::shared_ptr<KTextureMap> map = FindSheet(sheet);
    if (!map) return nullptr;
    // Unlike the functions that take a frame name, this one does not move the sprite to the
    // sheet's origin.
    return SheetSprite(*map, map->GetFrameStateByIndex(index));
}

// A sprite comes back in every case, so a caller cannot tell a wrong name by an empty pointer.
std::shared_ptr<KGameAnimatedSprite> CreateAnimatedSprite(const str& name) {
    auto sprite = std::make_shared<KGameAnimatedSprite>();
    if (name.IsEmpty()) return sprite;
    auto asset = std::dynamic_pointer_cast<KGameAssetAnimation>(KGameLibrary::GetInstance()->GetAsset(name));
    std::shared_ptr<TAnimatedSprite> animation = sprite->GetAnimation();
    if (asset && animation) animation->SetTexture(asset->GetAnimation());
    return sprite;
}

} // namespace TS50
