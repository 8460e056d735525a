/*
 * Stands in for a real window system with plain fields: a caller sets what the display should
 * report, and the overrides hand those values out or note what was requested. Window and device
 * creation only flip flags and counters.
 */
#include "core/system/TNullPlatformData.h"

namespace TS50 {

TNullPlatformData::TNullPlatformData(const str& commandLine, bool allowMultiple)
    : TPlatformData(commandLine, allowMultiple) {}

void TNullPlatformData::GetPrimaryDisplaySize(int& width, int& height) {
    width = displayWidth;
    height = displayHeight;
}

void TNullPlatformData::GetCurrentDisplayModeSize(int& width, int& height) {
    width = displayWidth;
    height = displayHeight;
}

void TNullPlatformData::GetClientSize(int& width, int& height) const {
    // Both sizes must be positive to count; 800 by 0 still falls through to the base class.
    if (clientWidth > 0 && clientHeight > 0) {
        width = clientWidth;
        height = clientHeight;
        return;
    }
    TPlatformData::GetClientSize(width, height);
}

bool TNullPlatformData::CreateGameWindow(const str&, int, int, bool) {
    ++windowsCreated;
    m_window = true;
    return true;
}

bool TNullPlatformData::ApplyDeviceSettings(const TDeviceSettings& settings, int& multisample) {
    deviceRequests.push_back(settings);
    // The request is recorded even when refused, but a refusal leaves the device state and
    // multisample untouched.
    if (!supportedMultisample.count(settings.multisample)) return false;
    // Only gaining a device counts as a new generation; changing the settings of an existing one
    // does not.
    if (!m_device) ++m_deviceGeneration;
    m_device = true;
    m_windowed = settings.windowed;
    m_backBufferWidth = settings.backBufferWidth;
    m_backBufferHeight = settings.backBufferHeight;
    multisample = settings.multisample;
    return true;
}

bool TNullPlatformData::SetClipboardText(const str& text) {
    clipboard = text;
    return true;
}

bool TNullPlatformData::StartProgram(const str& program, const str& argument) {
    startedPrograms.push_back(program + str(" ") + argument);
    return true;
}

} // namespace TS50
