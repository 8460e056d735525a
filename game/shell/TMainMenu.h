#pragma once

#include "core/window/TWindow.h"

#include <memory>

namespace TS50 {

class TFxSprite;
class TSprite;

// The main screen ("MainMenu"). Opening it starts a fresh game-logic root and drops a tutorial;
// it greets the current player by name, draws the glitter effect above its widgets and starts the
// title music. Its description holds the greeting ("welcome" and four outline copies named
// "welcomeup", "welcomedown", "welcomeright", "welcomeleft") and the "changeplayer" button.
class TMainMenu : public TWindow {
public:
    static constexpr const char* kEffectScript = "animations/fluidfx/mainscreen/mainlustrin.lua";
    static constexpr const char* kTitleMusic = "audio/music/maintitle_music";

    TMainMenu();
    ~TMainMenu() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void Init(const TWindowStyle& style) override;
    void PostChildrenInit(const TWindowStyle& style) override;
    // The widgets draw themselves; the menu draws only the glitter, after them.
    void Draw() override;
    void PostDraw() override;

    // The greeting with the current player's name; without players the greeting and
    // "changeplayer" hide.
    void SetWelcomeName();

    const std::shared_ptr<TSprite>& GetEffectRoot() const { return m_effectRoot; }
    const std::shared_ptr<TFxSprite>& GetEffect() const { return m_effect; }

private:
    std::shared_ptr<TSprite> m_effectRoot;
    std::shared_ptr<TFxSprite> m_effect;
};

} // namespace TS50
