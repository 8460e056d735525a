/*
 * Keeps the process's start parameters, folders, display mode and input state, and turns
 * window-system messages into engine events. Messages enter through the On... input handlers;
 * MakeEvent stamps them with the mouse position and either calls the game's event callback at once
 * or queues them for DrainEvents. ApplyDisplayMode works out the sizes, has the virtual operations
 * make the window and device, and reports the outcome through the device handlers, which tell the
 * listener and drop or restore the assets. Subsystems are looked up at each use and may be absent.
 * SetHosted must come before ResolveDataFolders, which reads the hosting state.
 */
#include "core/system/TPlatformData.h"

#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/system/Settings.h"
#include "core/system/StartupFiles.h"
#include "core/system/TAssetSubsystem.h"
#include "core/system/TCommandLine.h"
#include "core/system/TDeviceListener.h"
#include "core/system/TKeyCode.h"
#include "core/system/TLoader.h"
#include "core/system/TMovieSubsystem.h"
#include "core/system/TPlatform.h"
#include "core/system/TRenderSubsystem.h"
#include "core/system/TSoundSubsystem.h"
#include "core/system/TStringTable.h"
#include "core/system/TTaskList.h"
#include "core/system/TWindowSubsystem.h"

#include <cctype>
#include <filesystem>
#include <system_error>
#include <thread>

namespace TS50 {

namespace {
// Set by the constructor and not cleared by the destructor, so the switches stay readable after
// the application object is gone.
str gProcessCommandLine;
TPlatformData* gCurrent = nullptr;

constexpr int kVkEnter = 13;
constexpr int kVkInsert = 45;
constexpr int kVkF1 = 112;

// This lookup and the two below can give null, so callers test the result before using it.
TWindowSubsystem* Windows() {
    return TEngineServices::Get().windows.Peek();
}
TAssetSubsystem* Assets() {
    return TEngineServices::Get().assets.Peek();
}
TRenderSubsystem* Renderer() {
    return TEngineServices::Get().renderer.Peek();
}

void PauseSound(bool paused) {
    if (TSoundSubsystem* sound = TEngineServices::Get().sound.Peek()) sound->SetPaused(paused);
}

// Removes one slash at most: "data/" becomes "data", and "/" becomes the empty string.
str TrimTrailingSlash(const str& folder) {
    const int length = folder.Length();
    if (length > 0 && folder.CharAt(length - 1) == '/') return folder.Substr(0, length - 1);
    return folder;
}

// A non-zero result means failure and gives an empty string, which ResolveDataFolders uses as its
// sign to fall back.
str AppDataFolder(bool common, const str& game) {
    char buffer[4096];
    if (GetAppDataFolder(common, game.CStr(), buffer, sizeof buffer) != 0) return str();
    return str(buffer);
}

str DesktopFolder() {
    char buffer[4096];
    if (GetDesktopFolder(buffer, sizeof buffer) != 0) return str();
    return str(buffer);
}
} // namespace

// gCurrent is set before the managers are created, so code run by those calls can already find
// this object through PeekCurrent. At that point the string table and task list are still null,
// and the derived class's overrides are not yet in force, so nothing called from here may use the
// pure virtual operations.
TPlatformData::TPlatformData(const str& commandLine, bool allowMultiple)
    : m_commandLine(commandLine), m_allowMultiple(allowMultiple),
      m_startTime(std::chrono::steady_clock::now()) {
    gProcessCommandLine = commandLine;
    gCurrent = this;
    if (TWindowSubsystem* windows = Windows()) windows->CreateManager();
    if (TAssetSubsystem* assets = Assets()) assets->Create();
    m_stringTable = std::make_unique<TStringTable>();
    m_taskList = std::make_unique<TTaskList>();

    m_programFolder = GetSetting(Setting::kProgramDir);
    m_executablePath = GetSetting(Setting::kExePath);
    m_startupFolder = GetSetting(Setting::kStartupDir);
    m_instanceName = MakeInstanceName(m_executablePath);

    // No separator is added, so the program folder setting has to end with a slash.
    m_assetRoot = m_programFolder + str("assets/");
    // Starting values. They stay in force for a hosted game that is not portal hosted, because
    // ResolveDataFolders then skips the lookup.
    m_userFolder = m_commonFolder = m_desktopFolder = m_programFolder;
    m_version =
        str::Printf("%d.%d.%d.%d", TS_VERSION_MAJOR, TS_VERSION_MINOR, TS_VERSION_PATCH, TS_VERSION_BUILD);
    m_internalName = GetSetting(Setting::kInternalName);
    m_gameName = GetSetting(Setting::kGameName);
}

TPlatformData::~TPlatformData() {
    // Cleared only if it still points here, so destroying an older object does not hide a newer
    // one. From this line on PeekCurrent no longer finds this object, even while the tasks below
    // are being deleted.
    if (gCurrent == this) gCurrent = nullptr;
    m_events.clear();
    m_cursorImage.reset();
    if (m_taskList) m_taskList->DeleteAll();
}

TPlatformData* TPlatformData::PeekCurrent() {
    return gCurrent;
}

const str& TPlatformData::GetProcessCommandLine() {
    return gProcessCommandLine;
}

bool TPlatformData::IsPortalHosted() const {
    return std::string_view(m_commandLine.CStr()).find("-pq=") != std::string_view::npos;
}

void TPlatformData::SetHosted(bool hosted, bool testHosting) {
    m_hosted = hosted;
    m_testHosting = testHosting;
}

// A file name made from the executable's path: readable, and unique through a hash of the path.
str TPlatformData::MakeInstanceName(const str& executablePath) {
    const std::string_view path = executablePath.CStr();
    // Each byte is xored in and the result multiplied, wrapping modulo 2^64, so the order of the
    // bytes counts. Changing either constant changes every instance name.
    uint64_t hash = 1469598103934665603ull;
    for (unsigned char c : path)
        hash = (hash ^ c) * 1099511628211ull;
    std::string name;
    // Only the last 64 bytes are kept readable: "C:/Games/X.exe" gives "c__games_x_exe". Paths
    // that differ only in case, punctuation or an earlier part look alike here and are told apart
    // by the hash, which covers the whole path. The unsigned char matters, as isalnum and tolower
    // are undefined for negative values.
    for (unsigned char c : path.substr(path.size() > 64 ? path.size() - 64 : 0))
        name += std::isalnum(c) ? static_cast<char>(std::tolower(c)) : '_';
    return str::Printf("%s_%016llx", name.c_str(), static_cast<unsigned long long>(hash));
}

void TPlatformData::ResolveDataFolders() {
    if (!m_hosted || IsPortalHosted()) {
        m_userFolder = AppDataFolder(false, m_gameName);
        m_commonFolder = AppDataFolder(true, m_gameName);
        m_desktopFolder = DesktopFolder();
        // The user folder is looked up first because it stands in for either of the other two when
        // their lookup fails.
        if (m_commonFolder.IsEmpty()) m_commonFolder = m_userFolder;
        if (m_desktopFolder.IsEmpty()) m_desktopFolder = m_userFolder;
    }
    m_userFolder = TrimTrailingSlash(m_userFolder);
    m_commonFolder = TrimTrailingSlash(m_commonFolder);

    str folder;
    if (TCommandLine::GetWorkingFolder(m_commandLine, folder)) {
        TraceLog(str::Printf("Switching current directory to: %s", folder.CStr()));
        // With an error code the call does not throw, so a bad folder is only logged and start-up
        // goes on in the old directory.
        std::error_code error;
        std::filesystem::current_path(folder.CStr(), error);
        if (error) TraceLog(str::Printf("Cannot switch to %s: %s", folder.CStr(), error.message().c_str()));
    }
    SetSetting(Setting::kUserData, m_userFolder);
    SetSetting(Setting::kCommonData, m_commonFolder);
    SetSetting(Setting::kWorkingDir, m_assetRoot);
}

void TPlatformData::DeleteStringTable() {
    if (m_stringTable) m_stringTable->Clear();
    m_stringTable.reset();
}

uint32_t TPlatformData::GetElapsedMs() const {
    const auto elapsed = std::chrono::steady_clock::now() - m_startTime;
    // The cast keeps the low 32 bits, so the value returns to 0 after about 49.7 days. Compare
    // times by unsigned subtraction, which stays right across the wrap.
    return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void TPlatformData::Sleep(uint32_t milliseconds) {
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

// --- Display ---

bool TPlatformData::FitsDisplay(int width, int height, int displayWidth, int displayHeight,
                                const TWindowFrame& f) {
    // Borders count on both sides, the caption once. With edges of 1, sizing borders of 3 and a
    // caption of 20, an 800 x 600 display leaves 792 x 572. A 640 x 480 game fits; one 792 wide
    // does not, since the comparison is strict.
    return displayWidth - 2 * (f.edgeWidth + f.sizingWidth) > width &&
           displayHeight - 2 * (f.edgeHeight + f.sizingHeight) - f.captionHeight > height;
}

bool TPlatformData::FitsAsWindow(int width, int height) {
    int displayWidth = 0, displayHeight = 0;
    GetPrimaryDisplaySize(displayWidth, displayHeight);
    return FitsDisplay(width, height, displayWidth, displayHeight, GetWindowFrame());
}

void TPlatformData::ComputeLetterbox(int width, int height, int displayWidth, int displayHeight,
                                     int& bufferWidth, int& bufferHeight) {
    bufferWidth = width;
    bufferHeight = height;
    if (width <= 0 || height <= 0 || displayWidth <= 0 || displayHeight <= 0) return;
    // Compares the shapes and enlarges one side of the buffer to match the display. An 800 x 600
    // game on 1920 x 1080 differs by 1.78 - 1.33 = 0.44, so the width becomes 1920 * 600 / 1080 =
    // 1066 and the height stays 600. A 1280 x 720 game on 1280 x 1024 gets height 1024 instead.
    // Differences up to 0.05 leave the size alone, so 1280 x 720 on 1366 x 768 gets no bars.
    const double d = double(displayWidth) / displayHeight - double(width) / height;
    if (d > 0.05)
        bufferWidth = static_cast<int>(unsigned(displayWidth) * unsigned(height) / unsigned(displayHeight));
    else if (d < -0.05)
        bufferHeight = static_cast<int>(unsigned(displayHeight) * unsigned(width) / unsigned(displayWidth));
}

void TPlatformData::ApplyDisplayMode(int width, int height, bool fullScreen, bool letterbox,
                                     int multisample) {
    // A window too large for the display is turned into full screen here, before the letterbox,
    // window and device steps that depend on the flag.
    if (!fullScreen && !FitsAsWindow(width, height)) fullScreen = true;
    m_requestedWidth = m_backBufferWidth = width;
    m_requestedHeight = m_backBufferHeight = height;
    m_letterbox = letterbox;
    if (fullScreen && letterbox) {
        int displayWidth = 0, displayHeight = 0;
        GetCurrentDisplayModeSize(displayWidth, displayHeight);
        ComputeLetterbox(width, height, displayWidth, displayHeight, m_backBufferWidth, m_backBufferHeight);
    }
    if (!HasWindow()) {
        if (!CreateGameWindow(GetSetting(Setting::kWindowTitle), m_backBufferWidth, m_backBufferHeight,
                              fullScreen)) {
            TraceLog("Cannot create the game window.");
            PostQuit(-1);
            return;
        }
    }
    // The renderer is given the game's size, not the back buffer's, which can be larger when
    // letterboxed.
    if (TRenderSubsystem* renderer = Renderer()) renderer->SetScreenSize(width, height);

    TDeviceSettings settings;
    settings.backBufferWidth = m_backBufferWidth;
    settings.backBufferHeight = m_backBufferHeight;
    settings.windowed = !fullScreen;
    // Full screen waits for the retrace regardless of the setting, which only decides for windows.
    settings.waitForRetrace = fullScreen || GetSettingBool(Setting::kVsyncWinMode);
    settings.multisample = (multisample == 2 || multisample == 4 || multisample == 6) ? multisample : 0;

    // Remembers which graphics context was in use. Without a device it is -1, which the counter,
    // starting at 0 and only raised, does not reach, so a first device counts as new below.
    const int generation = HasDevice() ? m_deviceGeneration : -1;
    // Steps the multisample level down by 2 until the device gives exactly what was asked. If 6 is
    // requested and 4 obtained, the settings are applied again with 4, so they match the device.
    // At 0 the retry condition is false, so the loop ends even when the call fails.
    for (;;) {
        int obtained = 0;
        const bool ok = ApplyDeviceSettings(settings, obtained);
        if ((!ok || obtained != settings.multisample) && settings.multisample != 0) {
            settings.multisample -= 2;
            continue;
        }
        m_multisample = ok ? obtained : 0;
        break;
    }
    if (HasDevice()) {
        // The listener hears of a new device before its first reset. When the context was kept,
        // only the reset is sent.
        if (generation != m_deviceGeneration) OnDeviceCreated();
        OnDeviceReset();
    } else {
        // No device at all, even without multisampling: the program cannot go on. The game is
        // asked to close, as it would be by the user.
        TraceLog("The graphics device could not be created.");
        SetSetting(Setting::kShutdown, "1");
        OnClose();
    }
    if (TRenderSubsystem* renderer = Renderer()) {
        renderer->ResetStates();
        renderer->SetScreenSize(width, height);
    }
    StartFrameTimer();
}

void TPlatformData::GetRequestedSize(int& width, int& height) const {
    width = m_requestedWidth;
    height = m_requestedHeight;
}

void TPlatformData::GetBackBufferSize(int& width, int& height) const {
    width = m_backBufferWidth;
    height = m_backBufferHeight;
}

void TPlatformData::GetLetterboxOffset(int& x, int& y) const {
    // Half of the extra size on each axis: a 1066 wide buffer for an 800 wide game gives 133. If
    // either axis comes out negative, both offsets become 0.
    x = (m_backBufferWidth - m_requestedWidth) / 2;
    y = (m_backBufferHeight - m_requestedHeight) / 2;
    if (x < 0 || y < 0) x = y = 0;
}

bool TPlatformData::GetViewportScale(float& scale) const {
    // The scale is written even when the answer is false, so callers must check the answer before
    // applying it.
    scale = m_viewportScale;
    return m_hosted;
}

void TPlatformData::GetClientSize(int& width, int& height) const {
    // By default the drawing area equals the back buffer. A platform layer whose window can differ
    // in size overrides this, and GetBufferPlacement and the mouse mapping follow.
    width = m_backBufferWidth;
    height = m_backBufferHeight;
}

TRect TPlatformData::GetBufferPlacement() const {
    int width = 0, height = 0;
    GetClientSize(width, height);
    return TRect::FitCentred(m_backBufferWidth, m_backBufferHeight, width, height);
}

// --- Cursor ---

void TPlatformData::ShowCursor(bool show) {
    if (show == m_cursorVisible) return;
    // The flag is kept even without a device; SetCursorImage passes it on once there is one.
    m_cursorVisible = show;
    if (HasDevice()) ShowDeviceCursor(show);
}

void TPlatformData::SetCursorImage(std::shared_ptr<TTexture> texture, int hotX, int hotY) {
    // Sharing ownership keeps the texture alive while it is the cursor, so OnDeviceReset can apply
    // it again.
    m_cursorImage = std::move(texture);
    m_cursorHotX = hotX;
    m_cursorHotY = hotY;
    if (HasDevice()) {
        ApplyCursorImage();
        ShowDeviceCursor(m_cursorVisible);
    }
}

// --- Input ---

void TPlatformData::SetActive(bool active) {
    if (!TPlatform::PeekInstance() || active == m_active) return;
    // The event is queued rather than sent, so by the time the game receives it m_active already
    // has the new value.
    MakeEvent(kEventActivate, active ? 1 : 0, -1, true);
    m_active = active;
    // Sound plays only while the application is active and the device is not paused. Both setters
    // work this out from both flags, so ending one pause does not cancel the other.
    PauseSound(!m_active || m_devicePaused);
}

void TPlatformData::SetDevicePaused(bool paused) {
    m_devicePaused = paused;
    PauseSound(!m_active || m_devicePaused);
}

void TPlatformData::SetMouseFromWindow(int windowX, int windowY) {
    // Maps window pixels to back-buffer pixels, then takes off the letterbox offset, then divides
    // by the hosted scale; the order matters because the offset is in back-buffer pixels. With a
    // 1066 x 600 buffer shown unscaled and an 800 x 600 game, window x 533 gives 533 - 133 = 400.
    // Nothing is clamped: x 0 gives -133, so a pointer over the bars lies outside the game area.
    const TRect placement = GetBufferPlacement();
    float x = static_cast<float>(windowX), y = static_cast<float>(windowY);
    // An empty placement would divide by zero; the window coordinates are then used as they are.
    if (placement.right > placement.left && placement.bottom > placement.top) {
        x = (x - placement.left) * m_backBufferWidth / (placement.right - placement.left);
        y = (y - placement.top) * m_backBufferHeight / (placement.bottom - placement.top);
    }
    int offsetX = 0, offsetY = 0;
    GetLetterboxOffset(offsetX, offsetY);
    x -= offsetX;
    y -= offsetY;
    float scale = 1.0f;
    if (GetViewportScale(scale) && scale > 0.0f) {
        x /= scale;
        y /= scale;
    }
    m_mouseX = static_cast<int>(x);
    m_mouseY = static_cast<int>(y);
}

void TPlatformData::GetMousePosition(int& x, int& y) const {
    x = m_mouseX;
    y = m_mouseY;
}

void TPlatformData::MakeEvent(int kind, int value, int modifiers, bool queue) {
    TEvent event;
    event.kind = kind;
    event.value = value;
    // The position is taken now, so a queued event reports where the mouse was when it was made,
    // not when it is delivered.
    event.x = m_mouseX;
    event.y = m_mouseY;
    event.modifiers = modifiers == -1 ? ReadKeyboardModifiers() : modifiers;
    if (queue) {
        m_events.push_back(std::move(event));
        return;
    }
    // Dispatching also answers false when there is no callback or no facade, so an immediate event
    // made then posts a quit as well.
    if (!DispatchEvent(event)) PostQuit(0);
}

bool TPlatformData::DispatchEvent(TEvent& event) {
    if (!m_callbacks.event) {
        TraceLog("No event function registered! ERROR! Abort!");
        return false;
    }
    if (!TPlatform::PeekInstance()) return false;
    return m_callbacks.event(&event);
}

bool TPlatformData::DrainEvents() {
    bool activated = false;
    while (!m_events.empty()) {
        // The event is taken off the queue before the callback runs, so the callback may queue
        // more. Those are delivered in this same drain, as the loop runs until the queue is empty.
        TEvent event = std::move(m_events.front());
        m_events.pop_front();
        DispatchEvent(event); // a queued event never quits by its answer
        if (event.kind == kEventActivate && event.value == 1) activated = true;
    }
    return activated;
}

bool TPlatformData::MouseButtonsBlocked() const {
    TMovieSubsystem* movie = TEngineServices::Get().movie.Peek();
    return movie && movie->AreMouseButtonsBlocked();
}

void TPlatformData::OnClose() {
    if (!TPlatform::PeekInstance()) return;
    if (TMovieSubsystem* movie = TEngineServices::Get().movie.Peek()) movie->Stop();
    // Closing is only a request: the event is queued and its answer is ignored, so nothing here
    // ends the program.
    MakeEvent(kEventClose, 0, -1, true);
}

void TPlatformData::OnKeyDown(int virtualKey, int modifiers) {
    // Insert alone makes nothing: only Shift+Insert (paste) is a key.
    if (virtualKey == kVkInsert && (modifiers & ~kModExtended) != kModShift) return;
    MakeEvent(kEventKeyDown, VirtualKeyToKeyCode(virtualKey), modifiers, false);
}

void TPlatformData::OnKeyUp(int virtualKey, int modifiers) {
    // Insert is not filtered here, so its release is reported even when the press was dropped.
    MakeEvent(kEventKeyUp, VirtualKeyToKeyCode(virtualKey), modifiers, false);
}

void TPlatformData::ToggleFullScreen() {
    // A hosted game may not switch modes by key unless the host is a portal.
    if (m_hosted && !IsPortalHosted()) return;
    TPlatform* platform = TPlatform::PeekInstance();
    if (!platform) return;
    platform->SetFullScreen(!platform->IsFullScreen());
    // The state is read again after the switch, so the event carries the mode actually reached,
    // even if the change was refused.
    MakeEvent(kEventFullScreen, platform->IsFullScreen() ? 1 : 0, -1, true);
}

void TPlatformData::OnAltKeyDown(int virtualKey, int modifiers) {
    // Alt+Enter and Alt+F1 are used up here and do not reach the game; OnAltKeyUp drops their
    // releases to match.
    if (virtualKey == kVkEnter) {
        ToggleFullScreen();
        return;
    }
    if (virtualKey == kVkF1) {
        if (TRenderSubsystem* renderer = Renderer()) renderer->ToggleDebugOverlay();
        return;
    }
    MakeEvent(kEventKeyDown, VirtualKeyToKeyCode(virtualKey), modifiers | kModAlt, false);
}

void TPlatformData::OnAltKeyUp(int virtualKey, int modifiers) {
    if (virtualKey == kVkEnter || virtualKey == kVkF1) return;
    MakeEvent(kEventKeyUp, VirtualKeyToKeyCode(virtualKey), modifiers | kModAlt, false);
}

void TPlatformData::OnCharacter(unsigned unit, int modifiers) {
    unsigned codePoint = unit;
    if (unit >= 0xD800 && unit <= 0xDBFF) {
        // The first half of a pair is held back until the second arrives; no event is made for it
        // yet.
        m_pendingHighSurrogate = unit;
        return;
    }
    if (unit >= 0xDC00 && unit <= 0xDFFF) {
        // A second half with no first half waiting is dropped.
        if (!m_pendingHighSurrogate) return;
        // The constant is 0xD800 * 1024 + 0xDC00 - 0x10000, removing both surrogate bases and
        // adding the plane offset in one step. For 0xD83D, 0xDE00: 56685568 + 56832 - 56613888 =
        // 128512, which is 0x1F600.
        codePoint = m_pendingHighSurrogate * 1024 + unit - 56613888;
        m_pendingHighSurrogate = 0;
    }
    MakeEvent(kEventChar, static_cast<int>(codePoint), modifiers, false);
}

void TPlatformData::OnMouseButton(int button, bool down, int modifiers) {
    // Blocked buttons return before the capture is touched, for presses and releases alike.
    if (MouseButtonsBlocked()) return;
    if (down) {
        // Capturing on the press lets the release arrive even when the pointer has left the window
        // by then.
        CaptureMouse(true);
        switch (button) {
        case 0:
            MakeEvent(kEventMouseDown, 0, modifiers, false);
            break;
        case 1:
            MakeEvent(kEventMouseButton, kRightDown, modifiers, false);
            break;
        case 2:
            MakeEvent(kEventMouseButton, kMiddleDown, modifiers, false);
            break;
        case 3:
            // The extra buttons pass -1, so their modifiers come from the keyboard rather than
            // from the message.
            MakeEvent(kEventMouseButton, kExtra1Down, -1, false);
            break;
        case 4:
            MakeEvent(kEventMouseButton, kExtra2Down, -1, false);
            break;
        default:
            break;
        }
        return;
    }
    CaptureMouse(false);
    switch (button) {
    case 0:
        MakeEvent(kEventMouseUp, 0, modifiers, false);
        break;
    case 1:
        MakeEvent(kEventMouseButton, kRightUp, modifiers, false);
        break;
    case 2:
        MakeEvent(kEventMouseButton, kMiddleUp, modifiers, false);
        break;
    default:
        break; // the extra buttons make no up event
    }
}

void TPlatformData::OnMouseWheel(int delta, int modifiers) {
    if (MouseButtonsBlocked()) return;
    // Only the direction is kept: a delta of 240 makes one event, just like 120.
    MakeEvent(kEventMouseButton, delta > 0 ? kWheelForward : kWheelBackward, modifiers, false);
}

void TPlatformData::OnMouseMove(int modifiers) {
    MakeEvent(kEventMouseMove, 0, modifiers, false);
}

void TPlatformData::OnMouseHover() {
    MakeEvent(kEventMouseHover, 0, -1, false);
}

void TPlatformData::OnMouseLeave() {
    MakeEvent(kEventMouseLeave, 0, -1, false);
}

void TPlatformData::OnDisplayChange() {
    TPlatform* platform = TPlatform::PeekInstance();
    // Works one way only: a display that grows again does not bring the window back.
    if (platform && IsWindowedDisplay() && !platform->CanStayWindowed()) platform->SetFullScreen(true);
}

// --- Device events ---

void TPlatformData::OnDeviceCreated() {
    // Lets OnDeviceDestroyed tell whether an announced device is still outstanding.
    m_deviceAnnounced = true;
    if (m_deviceListener) m_deviceListener->OnDeviceEvent(kDeviceCreated);
}

void TPlatformData::OnDeviceReset() {
    // The order matters: the loader is paused before the assets are touched, the listener hears of
    // the beginning before they are restored, and the reset tasks run after that, so they can use
    // restored assets. The listener hears of the end only when all this is done.
    if (TLoader* loader = TLoader::PeekInstance()) loader->Pause();
    if (m_deviceListener) m_deviceListener->OnDeviceEvent(kDeviceResetBegin);
    SetActive(true);
    if (TAssetSubsystem* assets = Assets()) assets->Restore();
    if (TPlatform* platform = TPlatform::PeekInstance())
        if (platform->GetResetTaskList()) platform->GetResetTaskList()->Update(0);
    if (m_deviceListener) m_deviceListener->OnDeviceEvent(kDeviceResetDone);
    if (TRenderSubsystem* renderer = Renderer()) renderer->SetOption("initcache", "1");
    if (TWindowSubsystem* windows = Windows()) windows->RecalibrateTextDrawer();
    if (HasDevice()) ApplyCursorImage();
}

void TPlatformData::SimulateDeviceLoss() {
    if (!HasDevice()) return;
    // OnDeviceLost lifts this pause again, so sound stops only for the length of the simulated
    // loss.
    if (m_active) SetDevicePaused(true);
    OnDeviceLost();
    OnDeviceReset();
}

void TPlatformData::OnDeviceLost() {
    SetDevicePaused(false);
    // The listener is told before the assets are released, so it still finds them in place.
    if (m_deviceListener) m_deviceListener->OnDeviceEvent(kDeviceLost);
    if (TAssetSubsystem* assets = Assets()) assets->Release();
}

void TPlatformData::OnDeviceDestroyed() {
    // Makes the call harmless when repeated or when no device was announced, so the listener gets
    // one end for each announced device.
    if (!m_deviceAnnounced) return;
    m_deviceAnnounced = false;
    // The loader may be making or filling a texture on this device: it stands still while the
    // device and every texture's storage go (unless a lost device holds it already).
    TLoader* loader = TLoader::PeekInstance();
    // Decided once and remembered, so Resume is called exactly when Suspend was, even if the
    // loader's state changes in between.
    const bool hold = loader != nullptr && loader->IsEnabled();
    if (hold) loader->Suspend();
    if (m_deviceListener) m_deviceListener->OnDeviceEvent(kDeviceDestroyed);
    if (TAssetSubsystem* assets = Assets()) assets->Release();
    if (hold) loader->Resume();
}

} // namespace TS50
