#pragma once

#include "game/framework/KEntityInput.h"

#include <memory>

namespace TS50 {

class KBackground;
class KLevelPanel;
class KStage;
class KTutorial;

// The game's main entity ("gameMain"): it builds one level and tears it down. It makes the level
// screen for "gCurrentLevel", hangs it under the tutorial entity, adds the background and, on most
// levels, the upgrade shop, registers the functions the level's pop-ups call ("goNextLevel",
// "goDoneIntro", "goRetryLevel", "goMetaMapConfirmation", "goMetaMapYes") and starts the intro. It
// decides where a finished level leads: the next level, the between-levels screen after every
// third, the same level again, or the venue map. With the setting "cheat" on, F5 switches the
// in-level editor and F7 wins into the between-levels screen. While it lives, the scripts'
// "resetObjects" is its own.
class KGameMain : public KEntityInput {
public:
    // The engine's key codes of F5 and F7.
    static constexpr int kKeyF5 = -96;
    static constexpr int kKeyF7 = -94;

    KGameMain();
    ~KGameMain() override;

    // Builds the level; true.
    bool Init();

    const std::shared_ptr<KStage>& GetStage() const { return m_stage; }
    const std::shared_ptr<KLevelPanel>& GetDynamicShop() const { return m_shop; }
    const std::shared_ptr<KEntityInput>& GetEditor() const { return m_editor; }
    const std::shared_ptr<KBackground>& GetBackground() const { return m_background; }

    // "resetObjects": empties the tutorial entity and drops the level screen and the shop.
    void ResetObjects();
    bool OnKeyDown(int key) override;

    // The pop-ups' functions. Each does nothing once the level screen is gone.
    void OnNextLevel();
    void OnDoneIntro();
    void OnRetryLevel();
    void OnMetaMapConfirmation();
    void OnMetaMapYes();

private:
    void CreateDynamicShop();
    void ShowBetweenLevels();
    void ToggleEditMode();
    void RegisterTutorialFunctions(const std::shared_ptr<KTutorial>& tutorial);

    std::shared_ptr<KStage> m_stage;
    std::shared_ptr<KLevelPanel> m_shop;
    std::shared_ptr<KEntityInput> m_editor;
    std::shared_ptr<KBackground> m_background;
};

} // namespace TS50
