#pragma once

#include "core/base/TRect.h"
#include "core/base/str.h"
#include "core/system/TEvent.h"

#include <chrono>
#include <cstdint>
#include <deque>
#include <memory>

namespace TS50 {

class TAssetManager;
class TDeviceListener;
class TStringTable;
class TTaskList;
class TTexture;
class TWindowManager;

// The game's five callbacks.
using TInitCallback = bool (*)(const str& commandLine);
using TEventCallback = bool (*)(TEvent* event);
using TDrawCallback = void (*)();
using TUpdateCallback = void (*)(float elapsedSeconds);
using TShutdownCallback = void (*)();

struct TGameCallbacks {
    TInitCallback init = nullptr;
    TEventCallback event = nullptr;
    TDrawCallback draw = nullptr;
    TUpdateCallback update = nullptr;
    TShutdownCallback shutdown = nullptr;
};

// Sizes of the window decoration, for the test whether a window fits the screen.
struct TWindowFrame {
    int edgeWidth = 0, edgeHeight = 0;
    int sizingWidth = 0, sizingHeight = 0;
    int captionHeight = 0;
};

// What the device is created or changed with.
struct TDeviceSettings {
    int backBufferWidth = 0;
    int backBufferHeight = 0;
    bool windowed = true;
    bool waitForRetrace = false;
    int multisample = 0; // 2, 4 or 6; anything else none
};

// The application object: one per process. It keeps the start parameters, folders, identity,
// display mode, input state and the deferred event queue, and turns window-system input into
// engine events. The window system itself (window, graphics context, timers, clipboard, cursor)
// is behind the virtual operations, which the platform layer implements.
class TPlatformData {
public:
    TPlatformData(const str& commandLine, bool allowMultiple);
    virtual ~TPlatformData();

    TPlatformData(const TPlatformData&) = delete;
    TPlatformData& operator=(const TPlatformData&) = delete;

    // --- Start parameters and identity ---
    const str& GetCommandLine() const { return m_commandLine; }
    bool AllowsMultiple() const { return m_allowMultiple; }
    bool IsHosted() const { return m_hosted; }
    bool IsTestHosting() const { return m_testHosting; }
    bool IsPortalHosted() const; // "-pq=" on the command line
    void SetHosted(bool hosted, bool testHosting);
    uint32_t GetHostWindow() const { return m_hostWindow; }
    void SetHostWindow(uint32_t handle) { m_hostWindow = handle; }
    TGameCallbacks& GetCallbacks() { return m_callbacks; }

    const str& GetProgramFolder() const { return m_programFolder; }
    const str& GetExecutablePath() const { return m_executablePath; }
    const str& GetStartupFolder() const { return m_startupFolder; }
    const str& GetAssetRoot() const { return m_assetRoot; }
    const str& GetUserFolder() const { return m_userFolder; }
    const str& GetCommonFolder() const { return m_commonFolder; }
    const str& GetDesktopFolder() const { return m_desktopFolder; }
    const str& GetGameName() const { return m_gameName; }
    const str& GetInternalName() const { return m_internalName; }
    const str& GetVersion() const { return m_version; }
    // The single-instance name made from the executable path.
    const str& GetInstanceName() const { return m_instanceName; }
    static str MakeInstanceName(const str& executablePath);

    // Resolves the user, common and desktop folders (with the game name as the game folder),
    // applies "-wd=" and sets "userdata", "commondata" and "workingdir".
    void ResolveDataFolders();

    // --- Owned services ---
    TStringTable* GetStringTable() const { return m_stringTable.get(); }
    void DeleteStringTable();
    TTaskList* GetTaskList() const { return m_taskList.get(); }
    // The window and asset managers belong to their subsystems, which register them here.
    TWindowManager* PeekWindowManager() const { return m_windowManager; }
    void SetWindowManager(TWindowManager* manager) { m_windowManager = manager; }
    TAssetManager* PeekAssetManager() const { return m_assetManager; }
    void SetAssetManager(TAssetManager* manager) { m_assetManager = manager; }
    TDeviceListener* GetDeviceListener() const { return m_deviceListener; }
    void SetDeviceListener(TDeviceListener* listener) { m_deviceListener = listener; }

    // --- Time ---
    // Milliseconds since construction as a wrapping 32-bit value.
    uint32_t GetElapsedMs() const;

    // --- Display ---
    // Changes the display mode: creates the window and the device on the first call.
    void ApplyDisplayMode(int width, int height, bool fullScreen, bool letterbox, int multisample);
    bool FitsAsWindow(int width, int height);
    void GetRequestedSize(int& width, int& height) const;
    void GetBackBufferSize(int& width, int& height) const;
    bool IsLetterboxed() const { return m_letterbox; }
    void SetLetterboxFlag(bool letterbox) { m_letterbox = letterbox; }
    int GetMultisample() const { return m_multisample; }
    // Where the game area starts in the back buffer.
    void GetLetterboxOffset(int& x, int& y) const;
    // The viewport scale; answers whether scaling applies (when hosted).
    bool GetViewportScale(float& scale) const;
    void SetViewportScale(float scale) { m_viewportScale = scale; }

    // The back-buffer size for a letterboxed full-screen game of width x height on a display
    // mode of displayWidth x displayHeight.
    static void ComputeLetterbox(int width, int height, int displayWidth, int displayHeight, int& bufferWidth,
                                 int& bufferHeight);
    // Whether a window of that size with this frame fits a display of that size.
    static bool FitsDisplay(int width, int height, int displayWidth, int displayHeight,
                            const TWindowFrame& frame);

    // --- Cursor ---
    bool IsCursorVisible() const { return m_cursorVisible; }
    void ShowCursor(bool show);
    void SetCursorImage(std::shared_ptr<TTexture> texture, int hotX, int hotY);
    const std::shared_ptr<TTexture>& GetCursorImage() const { return m_cursorImage; }
    int GetCursorHotX() const { return m_cursorHotX; }
    int GetCursorHotY() const { return m_cursorHotY; }

    // --- Input ---
    bool IsActive() const { return m_active; }
    void SetActive(bool active);
    bool IsDevicePaused() const { return m_devicePaused; }
    void SetDevicePaused(bool paused);
    // Makes an event at the current mouse position; modifiers -1 reads the keyboard now. Queued
    // events wait for the next drain, others go to the event callback at once (false quits).
    void MakeEvent(int kind, int value, int modifiers, bool queue);
    // Hands every deferred event to the event callback, oldest first. Answers whether an
    // activation event was delivered.
    bool DrainEvents();
    size_t GetQueuedEventCount() const { return m_events.size(); }
    // Hands an event to the game's event callback (false when there is none).
    bool DispatchEvent(TEvent& event);

    // The mouse in window pixels; kept in game coordinates.
    void SetMouseFromWindow(int windowX, int windowY);
    void GetMousePosition(int& x, int& y) const;

    // Window-system messages, already in Windows terms (virtual-key numbers, modifier bits).
    void OnClose();
    void OnKeyDown(int virtualKey, int modifiers);
    void OnKeyUp(int virtualKey, int modifiers);
    // A key pressed while Alt is held (the system-key messages).
    void OnAltKeyDown(int virtualKey, int modifiers);
    void OnAltKeyUp(int virtualKey, int modifiers);
    // One UTF-16 unit; surrogate pairs are joined into one character event.
    void OnCharacter(unsigned unit, int modifiers);
    // Buttons: 0 left, 1 right, 2 middle, 3 and 4 the extra buttons.
    void OnMouseButton(int button, bool down, int modifiers);
    void OnMouseWheel(int delta, int modifiers);
    void OnMouseMove(int modifiers);
    void OnMouseHover();
    void OnMouseLeave();
    // The display changed: a window that no longer fits becomes full screen.
    void OnDisplayChange();

    // --- Device events (sent to the renderer) ---
    void OnDeviceCreated();
    void OnDeviceReset();
    void OnDeviceLost();
    void OnDeviceDestroyed();
    // A graphics context is never lost the way the engine's device could be: this plays the
    // loss through (lost 4, then reset 1 and 0) so that the recovery paths run.
    void SimulateDeviceLoss();

    // --- The window system ---
    virtual void GetPrimaryDisplaySize(int& width, int& height) = 0;
    // The display mode of the adapter the window uses (the primary one before it exists).
    virtual void GetCurrentDisplayModeSize(int& width, int& height) = 0;
    virtual TWindowFrame GetWindowFrame() = 0;
    // fullScreen is what the window is made for first: a full-screen window may be made without a
    // depth and stencil buffer of its own, as the screen is mostly drawn apart from it there.
    virtual bool CreateGameWindow(const str& title, int width, int height, bool fullScreen) = 0;
    virtual bool HasWindow() const = 0;
    // Creates or changes the device; false on failure. multisample gets the level it ended with.
    virtual bool ApplyDeviceSettings(const TDeviceSettings& settings, int& multisample) = 0;
    virtual bool HasDevice() const = 0;
    virtual bool IsWindowedDisplay() const = 0;
    virtual bool IsWindowForeground() const = 0;
    virtual void PostQuit(int exitCode) = 0;
    virtual void StartFrameTimer() = 0;
    virtual int ReadKeyboardModifiers() const = 0;
    virtual void CaptureMouse(bool capture) = 0;
    virtual void ShowDeviceCursor(bool show) = 0;
    virtual void ApplyCursorImage() = 0;
    virtual str GetClipboardText() = 0;
    virtual bool SetClipboardText(const str& text) = 0;
    virtual void MinimizeWindow() = 0;
    virtual void ShowWindowNormal() = 0;
    // Starts a program with one argument, without a shell; false when it cannot be started.
    virtual bool StartProgram(const str& program, const str& argument) = 0;
    virtual void Sleep(uint32_t milliseconds);

    // The application object while it exists, else null.
    static TPlatformData* PeekCurrent();

    // The process-wide command line other parts search for switches.
    static const str& GetProcessCommandLine();

    // The window's drawing area in window pixels; the back buffer is shown in it scaled to fit,
    // keeping its shape, and centred (full screen on a display of another size).
    virtual void GetClientSize(int& width, int& height) const;
    // Where the back buffer lands in the window's drawing area.
    TRect GetBufferPlacement() const;

protected:
    int m_backBufferWidth = 0;
    int m_backBufferHeight = 0;
    // Raised by the window system each time it makes a new graphics context.
    int m_deviceGeneration = 0;

private:
    void ToggleFullScreen();
    bool MouseButtonsBlocked() const;

    str m_commandLine;
    bool m_allowMultiple = false;
    bool m_hosted = false;
    bool m_testHosting = false;
    uint32_t m_hostWindow = 0;
    TGameCallbacks m_callbacks;

    str m_programFolder, m_executablePath, m_startupFolder, m_assetRoot;
    str m_userFolder, m_commonFolder, m_desktopFolder;
    str m_gameName, m_internalName, m_version, m_instanceName;

    std::unique_ptr<TStringTable> m_stringTable;
    std::unique_ptr<TTaskList> m_taskList;
    TDeviceListener* m_deviceListener = nullptr;
    TWindowManager* m_windowManager = nullptr;
    TAssetManager* m_assetManager = nullptr;

    std::chrono::steady_clock::time_point m_startTime;

    bool m_letterbox = false;
    bool m_haveScreen = false;
    int m_requestedWidth = 0, m_requestedHeight = 0;
    int m_multisample = 0;
    float m_viewportScale = 1.0f;

    bool m_cursorVisible = true;
    std::shared_ptr<TTexture> m_cursorImage;
    int m_cursorHotX = 0, m_cursorHotY = 0;

    bool m_deviceAnnounced = false; // the renderer was told of the device and not yet of its end
    bool m_active = true;
    bool m_devicePaused = false;
    unsigned m_pendingHighSurrogate = 0;
    int m_mouseX = 0, m_mouseY = 0;
    std::deque<TEvent> m_events;
};

} // namespace TS50
