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
    Uint32 GetTimerEventType() const { return mTimerEvent; }
    Uint32 GetQuitEventType() const { return mQuitEvent; }

    // Translates one SDL event into engine input (the window procedure).
    void HandleEvent(const SDL_Event& event);
    // Makes a hover event once the mouse has rested inside the window; called every loop turn.
    void CheckHover();
    // Clears the frame and, after the game drew, shows it.
    void ClearFrame();
    void PresentFrame();
    // Minimised: frames are neither updated nor drawn.
    bool IsRenderingPaused() const { return mMinimised; }
    // Brings the window to the front (a second launch asked for it).
    void RaiseWindow();
    SDL_Window* GetWindow() const { return mWindow; }

    // TPlatformData
    void GetPrimaryDisplaySize(int& width, int& height) override;
    void GetCurrentDisplayModeSize(int& width, int& height) override;
    TWindowFrame GetWindowFrame() override;
    bool CreateGameWindow(const str& title, int width, int height) override;
    bool HasWindow() const override { return mWindow != nullptr; }
    bool ApplyDeviceSettings(const TDeviceSettings& settings, int& multisample) override;
    bool HasDevice() const override { return mContext != nullptr; }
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

protected:
    void GetWindowToBufferScale(float& scaleX, float& scaleY) const override;

private:
    bool MakeWindow(int width, int height, int multisample);
    void DestroyWindow();
    void HandleWindowEvent(const SDL_WindowEvent& event);
    void HandleKey(const SDL_KeyboardEvent& event);
    void HandleText(const char* utf8);
    static int MouseModifiers();

    SDL_Window* mWindow = nullptr;
    SDL_GLContext mContext = nullptr;
    SDL_Cursor* mCursor = nullptr;
    SDL_TimerID mTimer = 0;
    Uint32 mTimerEvent = 0;
    Uint32 mQuitEvent = 0;
    str mTitle;
    int mWindowMultisample = 0;
    int mContextMultisample = 0;
    bool mMinimised = false;
    bool mMouseInside = false;
    bool mHoverArmed = false;
    Uint32 mLastMoveTime = 0;
};

} // namespace TS50
