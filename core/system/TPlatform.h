#pragma once

#include "core/base/TMersenneTwister.h"
#include "core/base/str.h"

#include <cstdint>
#include <memory>

namespace TS50 {

class TAssetManager;
class TLoader;
class TPlatformData;
class TStringTable;
class TTask;
class TTaskList;
class TTexture;
class TWindowManager;

// The one process-wide facade through which every subsystem reaches the application object:
// time, sleeping, random numbers, the display mode, cursor, clipboard, web addresses, quitting,
// the task lists and the data folders.
class TPlatform {
public:
    TPlatform();
    ~TPlatform();

    TPlatform(const TPlatform&) = delete;
    TPlatform& operator=(const TPlatform&) = delete;

    // The facade, or null before Initialise and after Shutdown.
    static TPlatform* PeekInstance();

    // Starts the platform services in their fixed order and takes the platform data.
    void Initialise(std::unique_ptr<TPlatformData> data);
    // Stops them in their fixed order; destroys the platform data.
    void Shutdown();

    TPlatformData* GetPlatformData() const { return m_data.get(); }
    TWindowManager* PeekWindowManager() const;
    TAssetManager* PeekAssetManager() const;
    TStringTable* GetStringTable() const;

    // The per-frame task list (run by the window manager's draw).
    TTaskList* GetTaskList() const;
    void AdoptTask(TTask* task);
    void RemoveTask(TTask* task);
    // The facade's own list, run once after each device reset.
    void AddTask(TTask* task);
    TTaskList* GetResetTaskList() const { return m_resetTasks.get(); }

    // Milliseconds since start-up, minus the time a portal host kept the game paused; wraps.
    uint32_t GetTime() const;
    void Sleep(uint32_t milliseconds);

    uint32_t Random();
    // A float in [0, 1).
    float RandFloat();
    // a + (a random real in [0, 1) x (b - a + 1)), truncated.
    int RandRange(int a, int b);
    void SeedRandom(const uint32_t* words, int count);
    // A 32-bit draw as a float in [0, 1).
    static float UnitFloat(uint32_t draw);

    void PostQuit(int exitCode);
    bool IsAppForeground() const;
    bool IsFullScreen() const;
    void GetDisplayMode(int* width, int* height, bool* fullScreen, bool* letterbox, int* multisample) const;
    void SetDisplayMode(int width, int height, bool fullScreen, bool letterbox, int multisample);
    bool CanStayWindowed() const;
    bool SetFullScreen(bool fullScreen);
    void SetLetterbox(bool letterbox);
    bool IsDeviceReady() const;
    // Only matters where a full-screen device hides other windows; nothing to do here.
    void SetDialogBoxMode(bool enabled) {}

    void ShowCursor(bool show);
    void SetCursorImage(std::shared_ptr<TTexture> texture, int hotX, int hotY);

    str GetClipboardText();
    bool SetClipboardText(const str& text);
    // Opens an http or https address in the browser; other addresses are refused.
    bool OpenUrl(const str& address);
    // Whether an address may be opened: http or https only.
    static bool IsWebAddress(const str& address);

private:
    std::unique_ptr<TPlatformData> m_data;
    std::unique_ptr<TTaskList> m_resetTasks;
    std::unique_ptr<TLoader> m_ownLoader; // only when no asset manager made one
    TMersenneTwister m_random;
    bool m_firstDisplayMode = true;
};

// The free-function form: null before the facade exists.
TWindowManager* PeekWindowManager();

// The same as TPlatform::RandFloat for any generator.
float RandomFloatFrom(TMersenneTwister& generator);

} // namespace TS50
