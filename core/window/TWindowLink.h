#pragma once

#include "core/system/TWindowSubsystem.h"

namespace TS50 {

// The window subsystem as the platform drives it: the window manager (kept by the application
// object), its script, the root screen and the text drawer.
class TWindowLink : public TWindowSubsystem {
public:
    void CreateManager() override;
    void DestroyAllWindows() override;
    void DeleteManager() override;
    void CreateScript() override;
    void EnableLabelTranslation() override;
    void CreateScreen(int width, int height) override;
    void CreateTextDrawer() override;
    void RecalibrateTextDrawer() override;
    void DestroyTextDrawer() override;
};

} // namespace TS50
