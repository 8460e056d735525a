#pragma once

#include "core/system/TPlatformData.h"

#include <SDL.h>
#include <cstdint>

namespace TS50 {

// The application object on SDL2: one window that is not resizable, an OpenGL 3.3 core context,
// the 250 ms frame timer, and SDL events turned into the engine's input.
class TSdlPlatformData : public TPlatformData {
public:
    TSdlPlatformData(const str& commandLine, bool allowMultiple);
    ~TSdlPlatformData() override;

    // SDL event types this object posts to itself.
    Uint32 GetTimerEventType() const { return m_timerEvent; }
    Uint32 GetQuitEventType() const { return m_quitEvent; }
    // The loop took the frame timer's tick from the queue: the timer may post the next one (at most
    // one waits at a time).
    void TakeTimerTick();

    // Translates one SDL event into engine input (the window procedure).
    void HandleEvent(const SDL_Event& event);
    // Makes a hover event once the mouse has rested inside the window; called every loop turn.
    void CheckHover();
    // Clears the frame and, after the game drew, shows it.
    void ClearFrame();
    void PresentFrame();
    // Minimised: frames are neither updated nor drawn.
    bool IsRenderingPaused() const { return m_minimised; }
    // Brings the window to the front (a second launch asked for it).
    void RaiseWindow();
    SDL_Window* GetWindow() const { return m_window; }

    // TPlatformData
    void GetPrimaryDisplaySize(int& width, int& height) override;
    void GetCurrentDisplayModeSize(int& width, int& height) override;
    TWindowFrame GetWindowFrame() override;
    bool CreateGameWindow(const str& title, int width, int height, bool fullScreen) override;
    bool HasWindow() const override { return m_window != nullptr; }
    bool ApplyDeviceSettings(const TDeviceSettings& settings, int& multisample) override;
    bool HasDevice() const override { return m_context != nullptr; }
    bool IsWindowedDisplay() const override;
    bool IsWindowForeground() const override;
    void PostQuit(int exitCode) override;
    void StartFrameTimer() override;
    int ReadKeyboardModifiers() const override;
    void CaptureMouse(bool capture) override;
    void ShowDeviceCursor(bool show) override;
    void ApplyCursorImage() override;
    str GetClipboardText() override;
    bool SetClipboardText(const str& text) override;
    void MinimizeWindow() override;
    void ShowWindowNormal() override;
    bool StartProgram(const str& program, const str& argument) override;

    void GetClientSize(int& width, int& height) const override;

private:
    bool MakeWindow(int width, int height, int multisample);
    void DestroyWindow();
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleKey(const SDL_KeyboardEvent& event);
    void HandleText(const char* utf8);
    static int MouseModifiers();

    SDL_Window* m_window = nullptr;
    SDL_GLContext m_context = nullptr;
    SDL_Cursor* m_cursor = nullptr;
    SDL_TimerID m_timer = 0;
    Uint32 m_timerEvent = 0;
    Uint32 m_quitEvent = 0;
    str m_title;
    int m_windowMultisample = 0;
    // Whether the window has a depth and stencil buffer of its own (see CreateGameWindow).
    bool m_windowDepth = true;
    int m_contextMultisample = 0;
    // Full screen where no window manager runs: a window without borders over the display.
    bool m_coversDisplay = false;
    bool m_minimised = false;
    bool m_mouseInside = false;
    bool m_hoverArmed = false;
    Uint32 m_lastMoveTime = 0;
};

} // namespace TS50
