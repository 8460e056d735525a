#pragma once

#include "game/framework/KEntityInput.h"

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
};

} // namespace TS50
