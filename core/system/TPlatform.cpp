/*
 * Brings the game's services up in a fixed order, forwards calls to the platform data while it
 * runs, and takes everything down again. Initialise publishes the process-wide pointer and takes
 * over the data object; most later calls go through that object and fall back to a neutral answer
 * when it is gone. Window, renderer, sound, asset and online services are looked up when needed
 * and may be absent. Display changes pass through SetDisplayMode, which holds the loader back
 * first. Shutdown must run before the object dies, and the destructor sees to that if nobody else
 * did.
 */
#include "core/system/TPlatform.h"

#include "core/base/TEngineServices.h"
#include "core/base/TTraceLog.h"
#include "core/files/FilePaths.h"
#include "core/system/DefaultCursorImage.h"
#include "core/system/Settings.h"
#include "core/system/StartupFiles.h"
#include "core/system/TAssetSubsystem.h"
#include "core/system/TCommandLine.h"
#include "core/system/TGameState.h"
#include "core/system/THardwareReport.h"
#include "core/system/THostSubsystem.h"
#include "core/system/TLoader.h"
#include "core/system/TOnlineSubsystem.h"
#include "core/system/TPlatformData.h"
#include "core/system/TRenderSubsystem.h"
#include "core/system/TSoundSubsystem.h"
#include "core/system/TStringTable.h"
#include "core/system/TTaskList.h"
#include "core/system/TTimeSource.h"
#include "core/system/TWindowSubsystem.h"

#include <random>
#include <string_view>

namespace TS50 {

namespace {
// Set by Initialise and cleared by Shutdown, not by the constructor, so a platform that is merely
// constructed is not visible to PeekInstance. It does not own the object.
TPlatform* gPlatform = nullptr;

// The settings that ask the renderer for the device's resource statistics.
void HandleRendererSetting(TRenderSubsystem& renderer, const str& key) {
    if (key == str(Setting::kCollectDxSpecs.name))
        renderer.CollectResourceStats(true);
    else if (key == str(Setting::kStopDxSpecs.name))
        renderer.CollectResourceStats(false);
    else if (key == str(Setting::kDumpDxSpecs.name))
        renderer.LogResourceStats();
}

// The time source takes a plain function, which cannot carry an object, so the platform is found
// through the global pointer.
uint32_t ReadPlatformTime() {
    return gPlatform ? gPlatform->GetTime() : 0;
}

// Loads every "string*.xml" directly in a data folder ("user:" or "common:") into the table.
void LoadFolderStrings(TStringTable& table, const char* prefix) {
    // The cursor carries the search from one call to the next and also holds the path just found.
    // The prefix is cut off before the name is tested: "user:strings2.xml" is tested as
    // "strings2.xml" and loaded under its full path.
    const std::string_view prefixText = prefix;
    str cursor;
    while (FindFiles(str(prefix), cursor, false)) {
        const std::string_view name = std::string_view(cursor.CStr()).substr(prefixText.size());
        if (name.starts_with("string") && name.find(".xml") != std::string_view::npos) table.LoadFile(cursor);
    }
}

constexpr float kBelowOne = 0.99999994f; // the largest float below 1
} // namespace

TPlatform::TPlatform() = default;

TPlatform::~TPlatform() {
    // An explicit Shutdown has already cleared the pointer, so the teardown does not run a second
    // time here.
    if (gPlatform == this) Shutdown();
}

TPlatform* TPlatform::PeekInstance() {
    return gPlatform;
}

TWindowManager* PeekWindowManager() {
    return gPlatform ? gPlatform->PeekWindowManager() : nullptr;
}

// The data must not be null: its command line is read at once, before ownership moves to m_data.
// The pointer is published early because the code called further down may ask for the platform.
void TPlatform::Initialise(std::unique_ptr<TPlatformData> data) {
    auto& services = TEngineServices::Get();
    const str commandLine = data->GetCommandLine();
    m_resetTasks = std::make_unique<TTaskList>();
    UpdateCheatMode();
    gPlatform = this;
    // These settings are written before the change handler below is installed, so that handler
    // does not see them.
    SetSetting(Setting::kMemoryMax, str::Printf("%d", 536870912));
    SetSetting(Setting::kVirtualVram, str::Printf("%d", 54525952));
    str url;
    if (TCommandLine::GetWord(commandLine, "-url=", url)) SetSetting(Setting::kDownloadUrl, url);
    if (TCommandLine::Has(commandLine, "--stringtest")) SetSetting(Setting::kStringTest, "1");

    m_data = std::move(data);
    // The first branch that matches takes the key, so the renderer is offered only what the
    // hardware report did not claim. The handler captures this object, which is why Shutdown
    // replaces it with an empty one.
    SetSettingChangeHandler([this](const str& key, const str& value) {
        if (!m_data) return;
        if (key == str(Setting::kMemoryMax.name))
            SetLogFolder(str::Printf("__MEMORYMAX__=%d", value.ToInt()).CStr());
        else if (key == str(Setting::kViewportScale.name))
            m_data->SetViewportScale(value.ToFloat());
        else if (THardwareReport::HandleSetting(key, value))
            return;
        else if (TRenderSubsystem* renderer = TEngineServices::Get().renderer.Peek())
            HandleRendererSetting(*renderer, key);
    });
    TTimeSource::SetReader(&ReadPlatformTime);

    // Three fresh GUIDs' worth of random words, so that every run plays differently.
    std::random_device device;
    uint32_t words[12];
    for (uint32_t& word : words)
        word = device();
    SeedRandom(words, 12);

    TWindowSubsystem* windows = services.windows.Peek();
    TOnlineSubsystem* online = services.online.Peek();
    if (windows) windows->CreateScript();
    if (online) SetSetting(Setting::kComputerId, online->MakeComputerId());
    // The roots are set before the string folders are searched by their "user:" and "common:"
    // prefixes.
    SetFolderRoots(m_data->GetUserFolder(), m_data->GetCommonFolder(), m_data->GetDesktopFolder());

    // The setting alone is not enough: without an online service there is nobody to create the
    // handler, and the block below is skipped.
    const bool metricsWanted =
        GetSettingBool(Setting::kTallyLine) || (online && online->IsMetricsPostEnabled());
    if (metricsWanted && online) {
        // Without a game state the new handler is simply destroyed when this statement ends.
        if (auto handler = online->CreateMetricsHandler())
            if (TGameState* state = TGameState::GetInstance()) state->AddHandler(std::move(handler));
    }

    // The default cursor; a "__systemcursor__.png" among the assets replaces it in the scan.
    RegisterMemoryFile("__systemcursor__.png", kDefaultCursorPng, kDefaultCursorPngSize);
    RunStartupFileScan();

    if (TStringTable* table = m_data->GetStringTable()) {
        // Only the main table switches label translation on; the folder tables are loaded whether
        // or not it was found.
        if (table->Load("strings.xml") && windows) windows->EnableLabelTranslation();
        LoadFolderStrings(*table, "user:");
        LoadFolderStrings(*table, "common:");
    }

    SetSetting(Setting::kBuildTag, m_data->GetInternalName());
    TraceLog(str::Printf("%s, version %s.", m_data->GetGameName().CStr(), m_data->GetVersion().CStr()));
    SetSetting(Setting::kGameName, m_data->GetGameName());
    SetSetting(Setting::kVersion, m_data->GetVersion());
    if (TSoundSubsystem* sound = services.sound.Peek()) sound->RegisterDataSources();
    // The asset manager's service step creates the loader; without one the platform does.
    if (TAssetSubsystem* assets = services.assets.Peek())
        assets->Service();
    else if (!TLoader::PeekInstance())
        m_ownLoader = std::make_unique<TLoader>();
    if (TRenderSubsystem* renderer = services.renderer.Peek();
        renderer && GetSettingBool(Setting::kNoFlipCenter))
        renderer->SetNoFlipCenter();
}

// The order matters: users go before what they use. The window manager goes first, then the
// loader, the device resources, the renderer and the sound, and the asset manager before the data
// object. Each service is checked, so a partly started platform can be shut down too.
void TPlatform::Shutdown() {
    auto& services = TEngineServices::Get();
    TWindowSubsystem* windows = services.windows.Peek();
    if (windows) windows->DeleteManager();
    if (m_data) {
        m_data->SetWindowManager(nullptr);
        if (m_data->GetTaskList()) m_data->GetTaskList()->DeleteAll();
    }
    if (windows) windows->DestroyTextDrawer();
    // The loader stops here; its owner (the asset manager, or the platform when there is none)
    // deletes it.
    if (TLoader* loader = TLoader::PeekInstance()) {
        // Joining first means that no job is running on the loader thread when the finished ones
        // are released. Their last references drop here, while the renderer and the asset manager
        // still exist.
        loader->StopAndJoin();
        loader->RequestStop();
        loader->ReleaseFinished();
    }
    m_ownLoader.reset();
    // The renderer lets its device resources go while the graphics context still exists.
    if (m_data) m_data->OnDeviceDestroyed();
    if (TRenderSubsystem* renderer = services.renderer.Peek()) renderer->Destroy();
    if (m_data) m_data->SetDeviceListener(nullptr);
    if (TSoundSubsystem* sound = services.sound.Peek()) sound->Delete();
    // From here PeekInstance answers null and ReadPlatformTime gives 0, so nobody reaches the data
    // object through them while it is being taken apart.
    gPlatform = nullptr;
    SetSettingChangeHandler({});
    TTimeSource::SetReader(nullptr);
    if (m_data) m_data->DeleteStringTable();
    if (TAssetSubsystem* assets = services.assets.Peek()) assets->Delete();
    if (m_data) m_data->SetAssetManager(nullptr);
    m_data.reset();
    if (TOnlineSubsystem* online = services.online.Peek()) online->PostMetrics();
    ClearSettings();
    ClearFileIndex();
    // This list belongs to the platform and not to the data object, so its tasks outlast
    // everything above.
    if (m_resetTasks) m_resetTasks->DeleteAll();
}

TWindowManager* TPlatform::PeekWindowManager() const {
    return m_data ? m_data->PeekWindowManager() : nullptr;
}
TAssetManager* TPlatform::PeekAssetManager() const {
    return m_data ? m_data->PeekAssetManager() : nullptr;
}
TStringTable* TPlatform::GetStringTable() const {
    return m_data ? m_data->GetStringTable() : nullptr;
}
TTaskList* TPlatform::GetTaskList() const {
    return m_data ? m_data->GetTaskList() : nullptr;
}

// Uses the data object's list, which Shutdown empties early. Without data the call does nothing
// and the task is not taken.
void TPlatform::AdoptTask(TTask* task) {
    if (TTaskList* list = GetTaskList()) list->AddTask(task);
}

void TPlatform::RemoveTask(TTask* task) {
    if (TTaskList* list = GetTaskList()) list->RemoveTask(task);
}

// Unlike AdoptTask, this uses the platform's own list, which is emptied at the very end of
// Shutdown. RemoveTask does not look in it.
void TPlatform::AddTask(TTask* task) {
    if (m_resetTasks) m_resetTasks->AddTask(task);
}

// Time spent paused is taken out: 5000 ms elapsed with 1200 ms paused gives 3800.
uint32_t TPlatform::GetTime() const {
    if (!m_data) return 0;
    THostSubsystem* host = TEngineServices::Get().host.Peek();
    const uint32_t paused = host ? host->GetPausedTime() : 0;
    return m_data->GetElapsedMs() - paused;
}

void TPlatform::Sleep(uint32_t milliseconds) {
    if (m_data) m_data->Sleep(milliseconds);
}

// The same words in the same order give the same sequence of draws afterwards.
void TPlatform::SeedRandom(const uint32_t* words, int count) {
    m_random.SeedByArray(words, count);
}

uint32_t TPlatform::Random() {
    return m_random.Next();
}

// The factor is 2^-32, so a draw of 2147483648 gives 0.5. A draw of 4294967295 becomes 4294967296
// as a float and would give exactly 1, so the largest float below 1 is returned instead.
float TPlatform::UnitFloat(uint32_t draw) {
    const float value = static_cast<float>(draw) * 2.3283064e-10f;
    // Draws near 2^32 round up to 1.0 in float; keep the result below 1.
    return value < 1.0f ? value : kBelowOne;
}

// Lets a separate generator share the platform's mapping to floats without advancing the
// platform's own sequence.
float RandomFloatFrom(TMersenneTwister& generator) {
    return TPlatform::UnitFloat(generator.Next());
}

float TPlatform::RandFloat() {
    return RandomFloatFrom(m_random);
}

int TPlatform::RandRange(int a, int b) {
    return m_random.RandomRange(a, b);
}

void TPlatform::PostQuit(int exitCode) {
    if (m_data) m_data->PostQuit(exitCode);
}

bool TPlatform::IsAppForeground() const {
    return m_data && m_data->IsWindowForeground();
}

bool TPlatform::IsFullScreen() const {
    if (!m_data) return false;
    // A portal host would say whether it shows the game in full screen; none does here.
    if (m_data->IsPortalHosted()) return false;
    return !m_data->IsWindowedDisplay();
}

// Each pointer may be null when the caller does not want that value. The size is the requested
// one, and 0 by 0 without data.
void TPlatform::GetDisplayMode(int* width, int* height, bool* fullScreen, bool* letterbox,
                               int* multisample) const {
    int w = 0, h = 0;
    if (m_data) m_data->GetRequestedSize(w, h);
    if (width) *width = w;
    if (height) *height = h;
    if (fullScreen) *fullScreen = IsFullScreen();
    if (letterbox) *letterbox = m_data && m_data->IsLetterboxed();
    if (multisample) {
        // Levels other than 2, 4 and 6 are reported as 0, so 3 reads as no multisampling.
        const int level = m_data ? m_data->GetMultisample() : 0;
        *multisample = (level == 2 || level == 4 || level == 6) ? level : 0;
    }
}

void TPlatform::SetDisplayMode(int width, int height, bool fullScreen, bool letterbox, int multisample) {
    if (!m_data) return;
    auto& services = TEngineServices::Get();
    // Jobs that run during the change go back to the queue instead of finishing. Nothing here ends
    // the pause; the next Load request does.
    if (TLoader* loader = TLoader::PeekInstance()) loader->Pause();
    TWindowSubsystem* windows = services.windows.Peek();
    // The screen is created once, before the first mode is applied. The flag is used up even when
    // there is no window service.
    if (m_firstDisplayMode) {
        m_firstDisplayMode = false;
        if (windows) windows->CreateScreen(width, height);
    }
    m_data->ApplyDisplayMode(width, height, fullScreen, letterbox, multisample);
    if (TRenderSubsystem* renderer = services.renderer.Peek()) {
        renderer->SetOption("initcache", "1");
        renderer->SetOption("width", str::Printf("%d", width));
        renderer->SetOption("height", str::Printf("%d", height));
        renderer->SetTopClip(width, height);
    }
    if (windows) windows->CreateTextDrawer();
}

// The setting wins before anything else is looked at, even without data.
bool TPlatform::CanStayWindowed() const {
    if (GetSettingBool(Setting::kAlwaysAllowWindowed)) return true;
    if (!m_data) return false;
    int width = 0, height = 0;
    m_data->GetRequestedSize(width, height);
    return m_data->FitsAsWindow(width, height);
}

// True means that the mode was requested or was already in force. A portal-hosted game counts as
// not full screen, so asking it for a window succeeds at once.
bool TPlatform::SetFullScreen(bool fullScreen) {
    if (!m_data) return false;
    if (fullScreen == IsFullScreen()) return true;
    int width = 0, height = 0;
    m_data->GetRequestedSize(width, height);
    // Only leaving full screen needs this check; a size that does not fit leaves the current mode
    // as it is.
    if (!fullScreen && !m_data->FitsAsWindow(width, height)) return false;
    SetDisplayMode(width, height, fullScreen, m_data->IsLetterboxed(), 0);
    return true;
}

void TPlatform::SetLetterbox(bool letterbox) {
    if (!m_data) return;
    m_data->SetLetterboxFlag(letterbox);
    // In a window only the flag is stored, and no mode change is made for it.
    if (IsFullScreen()) {
        int width = 0, height = 0;
        m_data->GetRequestedSize(width, height);
        SetDisplayMode(width, height, true, letterbox, 0);
    }
}

bool TPlatform::IsDeviceReady() const {
    return m_data && m_data->HasDevice();
}

void TPlatform::ShowCursor(bool show) {
    if (m_data) m_data->ShowCursor(show);
}

void TPlatform::SetCursorImage(std::shared_ptr<TTexture> texture, int hotX, int hotY) {
    if (m_data) m_data->SetCursorImage(std::move(texture), hotX, hotY);
}

str TPlatform::GetClipboardText() {
    return m_data ? m_data->GetClipboardText() : str();
}

bool TPlatform::SetClipboardText(const str& text) {
    return m_data && m_data->SetClipboardText(text);
}

bool TPlatform::IsWebAddress(const str& address) {
    std::string text = address.CStr();
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool web = text.starts_with("http://") || text.starts_with("https://");
    // White space anywhere, even at the end, makes the address fail.
    return web && text.find_first_of(" \t\r\n") == std::string::npos;
}

bool TPlatform::OpenUrl(const str& address) {
    if (!m_data) return false;
    // The check comes before any program is chosen, because the address is handed to that program
    // as its argument.
    if (!IsWebAddress(address)) {
        TraceLog(str::Printf("Refusing to open an address that is not http or https: %s", address.CStr()));
        return false;
    }
    str program("xdg-open");
    str host;
    // The host program replaces the default only when the game is hosted and the command line
    // names one that is not empty.
    if (m_data->IsHosted() && TCommandLine::GetHostProgram(m_data->GetCommandLine(), host) && !host.IsEmpty())
        program = host;
    const bool started = m_data->StartProgram(program, address);
    // The window is shown again whether or not the program started.
    m_data->ShowWindowNormal();
    return started;
}

} // namespace TS50
