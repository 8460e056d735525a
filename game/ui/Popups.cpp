/*
 * Assembles a popup as a small tree of entities and returns its root. MakeRoot supplies the
 * backdrop, the public functions add the body text, MakeButton adds each labelled button, and
 * Attach finally hangs the tree on the parent. Nothing here closes the popup on a click, so that
 * is left to the callbacks or to whoever keeps the returned root.
 */
#include "game/ui/Popups.h"

#include "core/base/TVec4.h"
#include "game/floor/KShadow.h"
#include "game/framework/GameStrings.h"
#include "game/framework/KEntityInput.h"
#include "game/sprites/KGameTextSprite.h"
#include "game/sprites/SpriteCreation.h"
#include "game/sprites/TextCreation.h"
#include "game/ui/KButton.h"

namespace TS50 {

namespace {

const char* const kBackground = "backgrounds/popups/popupdefault";
// Channels are written on the 0 to 255 scale and divided down to 0 to 1, so 48 becomes about
// 0.188.
const TVec4 kTextColour(48 / 255.0f, 2 / 255.0f, 28 / 255.0f, 1.0f);
const TVec4 kShadowColour(58 / 255.0f, 28 / 255.0f, 8 / 255.0f, 1.0f);
constexpr int kBodySize = 34;
constexpr int kBodyFlags = 5;
constexpr int kLabelSize = 34;
constexpr int kLabelFlags = 1;

// The root with its shadow and background.
std::shared_ptr<KEntityInput> MakeRoot(bool shadow) {
    auto root = std::make_shared<KEntityInput>();
    // Layer -1 puts the shadow behind the background, which shares layer 0 with the text and the
    // buttons.
    if (shadow) root->AddChild(std::make_shared<KShadow>(), -1);
    root->AddChild(CreateSprite(kBackground), 0);
    return root;
}

std::shared_ptr<KButton> MakeButton(const std::shared_ptr<KEntityInput>& root, const char* placement,
                                    const char* labelKey) {
    auto button =
        std::make_shared<KButton>("buttons/buttonup", "buttons/buttonrollover", "buttons/buttondown", str(),
                                  str(), false, true, true, true, true, TVec2(0, 0));
    button->CreateGraphics();
    button->ApplyDrawSpec(placement);
    root->AddChild(button, 0);
    // The label is a child of the button, so it moves with it, and its own specification places it
    // relative to the button. labelKey is a string table key, not the text to show.
    auto label = CreateTextSprite(labelKey, FontSerif, kLabelSize, kLabelFlags, false, 1, 0, 0, 200, 408,
                                  kTextColour, kShadowColour);
    button->AddChild(label, 0);
    label->ApplyDrawSpec("default_btn_txt");
    return button;
}

void Attach(const std::shared_ptr<KEntityInput>& root, const std::weak_ptr<KEntityDisplay>& parent, int layer,
            const TVec2& position) {
    // The parent is held weakly and locked only for this call. If it is gone, the root is still
    // positioned and returned, but no parent keeps it alive, so it lasts only as long as the
    // caller holds it.
    if (std::shared_ptr<KEntityDisplay> owner = parent.lock()) owner->AddChild(root, layer);
    root->SetPosition(position);
}

} // namespace

std::shared_ptr<KEntityInput> ShowOkPopup(const str& text, int layer, bool shadow,
                                          std::function<void()> callback,
                                          std::weak_ptr<KEntityDisplay> parent, const TVec2& position) {
    std::shared_ptr<KEntityInput> root = MakeRoot(shadow);
    // CreateTextSpriteFull takes finished text, while the yes/no popup passes a key to
    // CreateTextSprite. Swapping the two would show a raw key or look up a whole sentence.
    auto body = CreateTextSpriteFull(text, FontItalic, kBodySize, kBodyFlags, false, 1, 0, 0, 400, 408,
                                     kTextColour, kShadowColour);
    root->AddChild(body, 0);
    body->ApplyDrawSpec("ok_confirmation_alt_txt");
    std::shared_ptr<KButton> ok = MakeButton(root, "center_btn", "ok");
    ok->SetCallback(KButton::kClicked, std::move(callback));
    Attach(root, parent, layer, position);
    return root;
}

std::shared_ptr<KEntityInput> ShowYesNoPopup(const str& key, int layer, bool shadow,
                                             std::function<void()> yes, std::function<void()> no,
                                             std::weak_ptr<KEntityDisplay> parent, const TVec2& position) {
    std::shared_ptr<KEntityInput> root = MakeRoot(shadow);
    auto body = CreateTextSprite(key, FontItalic, kBodySize, kBodyFlags, false, 1, 0, 0, 460, 408,
                                 kTextColour, kShadowColour);
    root->AddChild(body, 0);
    body->ApplyDrawSpec("confirm_text");
    std::shared_ptr<KButton> yesButton = MakeButton(root, "left_btn_special", "yes");
    std::shared_ptr<KButton> noButton = MakeButton(root, "right_btn", "no");
    Attach(root, parent, layer, position);
    // Each function is moved into its button, which then owns whatever the function captured.
    yesButton->SetCallback(KButton::kClicked, std::move(yes));
    noButton->SetCallback(KButton::kClicked, std::move(no));
    return root;
}

} // namespace TS50
