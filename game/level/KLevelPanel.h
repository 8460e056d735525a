#pragma once

#include "game/framework/KEntityInput.h"

#include <memory>

namespace TS50 {

// A screen that level play opens over the level inside the game window: the upgrade shop before a
// level, the between-levels screen after every third one. It is built (Init) once it hangs in the
// tree, under the tutorial entity.
class KLevelPanel : public KEntityInput {
public:
    KLevelPanel();
    ~KLevelPanel() override;

    virtual void Init();
    // Whether the level stays paused under the panel, whoever asks to resume it (an open shop).
    virtual bool HoldsLevelPaused() const;
    // The shop keeps its bar of bought upgrades for the next level (the level's end asks it to).
    virtual void SaveLastLevelUpgrades();
    // The between-levels screen's own tutorial, which the tutorial entity steps once on level 4;
    // empty when it has none.
    virtual std::shared_ptr<KEntityUpdate> GetTutorialEntity() const;
    // The shop's labels of the level-3 lesson give way to the prices again (the step tutorial's end
    // and skip ask for it).
    virtual void RefreshBarCounts();
    // What the step tutorial's input gate lets through: the shop's confirm button, the shop's
    // button of an upgrade item (its number), and the between-levels screen's scroll dialog button,
    // which closes the dialog (true when it did). None in the base.
    virtual bool IsConfirmButtonHit(int x, int y);
    virtual bool IsItemButtonHit(int item, int x, int y) const;
    virtual bool CloseScrollDialogAt(int x, int y);
};

} // namespace TS50
