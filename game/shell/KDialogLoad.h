#pragma once

#include "game/shell/KWindow.h"

#include <memory>

namespace TS50 {

class KEntityUpdate;
class KGameAnimatedSprite;

// The loading screen between the menus and play ("DialogLoad"). It starts a fresh game-logic
// root, shows one frame of the player character's filmstrip, decides from the scripts' globals
// which group of "assets.csv" is wanted, loads its rows a few per update and then closes its
// modal window, "dialogload".
//
// Globals read: gLoadAssets (1: the current level's venue is wanted), gCurrentLevel (counted from
// 1, twelve to a venue), gLastLevelLoad (the group loaded last), gDoneLoadGeneral (1 once the
// general assets are in); the dialog writes the last two.
class KDialogLoad : public KWindow {
public:
    static constexpr const char* kModalName = "dialogload";
    static constexpr const char* kAssetList = "assets.csv";
    // The asset library's name of the player character's filmstrip.
    static constexpr const char* kFilmstrip = "animations/filmstrip/playermarla/marla.xml";
    static constexpr int kRowsPerUpdate = 20;
    static constexpr int kFirstFrame = 30;

    KDialogLoad();
    ~KDialogLoad() override;

    static TWindow* Create();
    static TClassId ClassId();

    const char* GetTypeName() const override;
    bool IsA(TClassId id) const override;
    bool IsKindOf(TClassId id) const override;
    void PostChildrenInit(const TWindowStyle& style) override;
    bool Update() override;

    // Shows the custom cursor again and closes "dialogload" with everything above it.
    static void Finish();

    const str& GetAssetGroup() const { return m_assetGroup; }
    const str& GetPreviousGroup() const { return m_previousGroup; }
    bool IsLoading() const { return m_loading; }
    const std::shared_ptr<KGameAnimatedSprite>& GetFilmstrip() const { return m_filmstrip; }

private:
    void StartLoading();
    // Runs the callback after the delay of root time, unless this dialog is gone by then.
    void Schedule(void (KDialogLoad::*callback)(), int delay);
    void FinishFromMessage();

    std::shared_ptr<KEntityUpdate> m_container;
    std::shared_ptr<KGameAnimatedSprite> m_filmstrip;
    str m_previousGroup;
    str m_assetGroup;
    bool m_loading = false;
};

} // namespace TS50
