/*
 * Builds a request's picture as a bubble sprite under the request and an icon sprite under the
 * bubble.
 */
#include "game/customers/RequestBubble.h"

#include "core/base/str.h"
#include "game/floor/KRequest.h"
#include "game/sprites/KGameSprite.h"
#include "game/sprites/SpriteCreation.h"

#include <algorithm>

namespace TS50 {

namespace {
// The icon sits in the bubble's round part, above its tail.
const TVec2 kIconOffset(0.0f, -7.0f);
} // namespace

void BuildRequestBubble(KRequest& request, int style) {
    // Any child counts as an existing bubble, so repeated calls add nothing.
    if (request.GetChildren() && !request.GetChildren()->empty()) return;
    // A style out of range takes the nearest picture: 0 gives 1 and 7 gives 4.
    const std::shared_ptr<KGameSprite> bubble =
        CreateSprite(str::Printf("elements/request/customer/elementbubble%d", std::clamp(style, 1, 4)));
    if (!bubble) return;
    request.AddChild(bubble, 0);
    if (const std::shared_ptr<KGameSprite> icon = CreateSprite(request.GetIcon())) {
        bubble->AddChild(icon, 0);
        icon->SetPosition(kIconOffset);
    }
}

} // namespace TS50
