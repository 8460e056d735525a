#pragma once

#include "core/system/TPlatformData.h"

#include <set>
#include <vector>

namespace TS50 {

// An application object with no window system behind it: it answers from settable fields and
// records what it was asked, so that start-up, display modes and input run headless in tests.
class TNullPlatformData : public TPlatformData {
public:
    TNullPlatformData(const str& commandLine = str(), bool allowMultiple = true);

    // What the window system reports.
    int displayWidth = 1680, displayHeight = 1050;
    // The window's drawing area; 0 by 0 is the back buffer's size.
    int clientWidth = 0, clientHeight = 0;
    TWindowFrame frame{2, 2, 4, 4, 23};
    std::set<int> supportedMultisample{0, 2, 4, 6};
    bool foreground = true;
    int keyboardModifiers = 0;

    // What it was asked.
    std::vector<int> quits;
    std::vector<TDeviceSettings> deviceRequests;
    std::vector<str> startedPrograms;
    int windowsCreated = 0;
    int timersStarted = 0;
    bool mouseCaptured = false;
    str clipboard;

    void GetPrimaryDisplaySize(int& width, int& height) override;
    void GetCurrentDisplayModeSize(int& width, int& height) override;
    TWindowFrame GetWindowFrame() override { return frame; }
    bool CreateGameWindow(const str& title, int width, int height, bool fullScreen) override;
    bool HasWindow() const override { return m_window; }
    bool ApplyDeviceSettings(const TDeviceSettings& settings, int& multisample) override;
    bool HasDevice() const override { return m_device; }
    bool IsWindowedDisplay() const override { return m_windowed; }
    bool IsWindowForeground() const override { return foreground; }
    void PostQuit(int exitCode) override { quits.push_back(exitCode); }
    void StartFrameTimer() override { ++timersStarted; }
    int ReadKeyboardModifiers() const override { return keyboardModifiers; }
    void CaptureMouse(bool capture) override { mouseCaptured = capture; }
    void ShowDeviceCursor(bool) override {}
    void ApplyCursorImage() override {}
    str GetClipboardText() override { return clipboard; }
    bool SetClipboardText(const str& text) override;
    void MinimizeWindow() override {}
    void ShowWindowNormal() override {}
    bool StartProgram(const str& program, const str& argument) override;
    void Sleep(uint32_t) override {}
    void GetClientSize(int& width, int& height) const override;

private:
    bool m_window = false;
    bool m_device = false;
    bool m_windowed = true;
};

} // namespace TS50
