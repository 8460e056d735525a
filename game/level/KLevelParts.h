#pragma once

#include "core/base/TVec2.h"
#include "core/base/str.h"

#include <functional>
#include <memory>

namespace TS50 {

class KEntityInput;
class KFloorStage;
class KGameData;
class KLevelCustomers;
class KLevelHud;
class KLevelPanel;
class KLevelPlayer;
class KLevelStepTutorial;
class KLoaderMapObjects;
class KMap;
class KStage;
class KTutorial;

// What level play is built from beyond its own classes: one maker per part that another module
// provides, set once at start-up (the game's shell sets them; tests set recording ones). A maker
// left empty gives the part's plain base, or no part where the base would be no use (a step
// tutorial, an upgrade shop, a between-levels screen), so the level plays with what is there.
struct KLevelParts {
    // The level screen's parts, made during its set-up.
    std::function<std::shared_ptr<KLevelPlayer>(std::weak_ptr<KStage> stage)> player;
    std::function<std::shared_ptr<KLevelCustomers>(std::weak_ptr<KStage> stage)> customers;
    std::function<std::shared_ptr<KLevelHud>(std::weak_ptr<KStage> stage, const TVec2& position)> hud;
    // For the levels that teach (1, 2, 3 and 5); empty: no step tutorial.
    std::function<std::shared_ptr<KLevelStepTutorial>(int level, std::weak_ptr<KStage> stage)> stepTutorial;
    // The floor's factory of map objects; empty: the one the floor makes itself.
    std::function<std::shared_ptr<KLoaderMapObjects>(std::weak_ptr<KMap> map,
                                                     std::weak_ptr<KFloorStage> stage)>
        mapObjects;

    // The main entity's panels; empty: none is opened.
    std::function<std::shared_ptr<KLevelPanel>(std::weak_ptr<KStage> stage)> shop;
    std::function<std::shared_ptr<KLevelPanel>(int player, std::weak_ptr<KStage> stage,
                                               std::weak_ptr<KGameData> gameData)>
        betweenLevels;
    // The in-level map editor over the tutorial entity; empty: a plain container stands in.
    std::function<std::shared_ptr<KEntityInput>(const str& specificationFile,
                                                const std::shared_ptr<KTutorial>& tutorial)>
        editor;

    // Moves the screen flow on ("goGame", "goMetaMap"); empty: nothing moves.
    std::function<void(const str& name)> transition;

    // The process-wide set.
    static KLevelParts& Get();
    // Back to all empty.
    static void Reset();
};

} // namespace TS50
