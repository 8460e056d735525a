/*
 * Runs a movie in the player control and puts the game's cursor and dialog box mode back
 * afterwards. Play saves the cursor state, places and creates the control, checks the player's
 * version and has LoadMovie set the properties; if one of these fails, it destroys the control and
 * restores the cursor. Stop is the way back from a movie that started, and the destructor calls it
 * too. The host holds a reference to the control, which must therefore outlive it.
 */
#include "core/online/TFlashHost.h"

#include "core/files/FilePaths.h"
#include "core/online/TFlashControl.h"
#include "core/online/UrlEncode.h"
#include "core/system/Settings.h"
#include "core/system/TPlatform.h"
#include "core/system/TPlatformData.h"
#include "core/system/TStringTable.h"

#include <algorithm>
#include <string_view>
#include <vector>

namespace TS50 {

namespace {
bool IsDxBroken() {
    return GetSettingBool(Setting::kDxBroken);
}
} // namespace

TFlashHost::TFlashHost(const str& movie, TFlashControl& control) : m_movie(movie), m_control(control) {
    if (TPlatformData* data = TPlatformData::PeekCurrent()) m_savedCursorShown = data->IsCursorVisible();
}

TFlashHost::~TFlashHost() {
    Stop();
}

void TFlashHost::RestoreCursor() {
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->ShowCursor(m_savedCursorShown);
}

bool TFlashHost::Play(bool loop, bool useFlashVars, bool exclusive) {
    if (!m_control.IsInstalled()) return false;
    TPlatformData* data = TPlatformData::PeekCurrent();
    if (exclusive && data) data->CaptureMouse(false);
    if (IsDxBroken()) return false;
    // Read before the cursor is hidden, so RestoreCursor brings back the game's own state.
    if (data) m_savedCursorShown = data->IsCursorVisible();
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->ShowCursor(false);

    // Exactly over the game area inside the game window.
    int width = 0, height = 0, windowWidth = 0, windowHeight = 0;
    if (data) {
        data->GetRequestedSize(width, height);
        data->GetBackBufferSize(windowWidth, windowHeight);
    }
    // An 800-wide area in a 1280-wide window starts at x 240; an area wider than the window starts
    // at 0.
    const int x = std::max(0, (windowWidth - width) / 2);
    const int y = std::max(0, (windowHeight - height) / 2);
    m_width = width;
    m_height = height;
    int required = useFlashVars ? 6 : 4;
    // The setting can raise the minimum but not lower it: 9 asks for 9, while 5 with FlashVars
    // still asks for 6.
    required = std::max(required, GetSettingInt(Setting::kFlashMajorVersion));

    // Create comes first, since the version and property calls fail on a control that is not
    // shown.
    bool played = m_control.Create(x, y, width, height, !exclusive) &&
                  m_control.GetMajorVersion() >= required && LoadMovie(loop, useFlashVars);
    if (!played) {
        m_control.Destroy();
        RestoreCursor();
    } else {
        if (TPlatform* platform = TPlatform::PeekInstance()) platform->SetDialogBoxMode(true);
        m_exclusive = exclusive;
    }
    // Asked again in case the setting came on during the start; Stop does nothing if the start
    // already failed.
    if (IsDxBroken()) {
        Stop();
        return false;
    }
    return played;
}

str TFlashHost::FindMovieFile(const str& movie) {
    if (movie.IsEmpty()) return str();
    for (const str& candidate : {str("assets/") + movie, movie}) {
        const str full = GetFullPath(candidate);
        if (!full.IsEmpty() && PathAccessible(full, 4)) return full;
    }
    return str();
}

bool TFlashHost::LoadMovie(bool loop, bool useFlashVars) {
    const str path = FindMovieFile(m_movie);
    if (path.IsEmpty()) return false;
    if (useFlashVars) {
        TStringTable* table =
            TPlatform::PeekInstance() ? TPlatform::PeekInstance()->GetStringTable() : nullptr;
        if (!m_control.PutText("FlashVars", table ? BuildFlashVars(*table) : str())) return false;
    }
    // Movie goes last, so the loop flag and the variables are in place when the movie is named.
    return m_control.PutBool("Loop", loop) && m_control.PutText("Movie", path);
}

str TFlashHost::BuildFlashVars(const TStringTable& table) {
    std::vector<str> labels;
    table.GetFlashStrings(labels);
    std::string vars;
    for (const str& label : labels) {
        const std::string_view name = label.CStr();
        const str value = UrlEncode(table.GetString(label));
        if (!vars.empty()) vars += "&";
        // Label "FLASH_OK" with the text "Yes" adds "OK=Yes".
        vars += name.starts_with("FLASH_") ? name.substr(6) : name;
        vars += "=";
        vars += value.CStr();
    }
    return str(vars.c_str());
}

bool TFlashHost::IsPlaying() {
    bool playing = false;
    return m_control.GetBool("Playing", playing) && playing;
}

void TFlashHost::SetVariable(const str& name, const str& value) {
    str ignored;
    m_control.Call("SetVariable", {name, value}, ignored);
}

str TFlashHost::GetVariable(const str& name, const str& defaultValue) {
    str result;
    if (!m_control.Call("GetVariable", {name}, result) || result.IsEmpty() || result == str("undefined"))
        return defaultValue;
    return result;
}

void TFlashHost::Stop() {
    // Keeps a second Stop, such as the destructor's, from changing the cursor and dialog box mode
    // again.
    if (!m_control.IsCreated()) return;
    if (TPlatform* platform = TPlatform::PeekInstance()) platform->SetDialogBoxMode(false);
    m_control.Destroy();
    m_exclusive = false;
    RestoreCursor();
}

} // namespace TS50
