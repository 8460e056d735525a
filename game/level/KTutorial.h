#pragma once

#include "game/framework/KEntityUpdate.h"

#include <memory>

namespace TS50 {

// The level tutorial's entity. Level play hangs the tutorial's steps under it; the shell only
// needs it to exist on demand, to time messages with it and to drop it when a menu opens.
class KTutorial : public KEntityUpdate {
public:
    KTutorial();
    ~KTutorial() override;

    // The tutorial, made on first use.
    static std::shared_ptr<KTutorial> GetInstance();
    // The same without making one: null while no tutorial exists.
    static std::shared_ptr<KTutorial> PeekInstance();
    // Forgets the tutorial; it goes when its last holder lets go.
    static void DestroyInstance();
};

} // namespace TS50
