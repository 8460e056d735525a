#pragma once

namespace TS50 {

// The window subsystem as the platform drives it (core/window implements it: TWindowLink).
class TWindowSubsystem {
public:
    virtual ~TWindowSubsystem() = default;

    // The window manager, made with the application object and deleted by the platform shutdown.
    virtual void CreateManager() = 0;
    virtual void DestroyAllWindows() = 0;
    virtual void DeleteManager() = 0;
    // The window script; it is one of the platform's tasks, so the task list deletes it.
    virtual void CreateScript() = 0;
    // Window labels are looked up in the string table from now on ("strings.xml" has loaded).
    virtual void EnableLabelTranslation() = 0;
    // The root screen window, on the first display mode.
    virtual void CreateScreen(int width, int height) = 0;
    // The text drawer: made, and calibrated against the device, once a display mode exists, and
    // again after every device reset; destroyed with the shared fonts at shutdown.
    virtual void CreateTextDrawer() = 0;
    virtual void RecalibrateTextDrawer() = 0;
    virtual void DestroyTextDrawer() = 0;
};

} // namespace TS50
